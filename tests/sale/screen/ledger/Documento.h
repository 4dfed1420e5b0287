#pragma once

// The fiscal document of a sale as the ledger reads it back: an NFC-e (the signed note, authorised or in
// contingency) or a CF-e as the SAT issued it. Its item lines, totals and payments are taken from the
// XML's own text as whole numbers of their decimals (amounts in cents, quantities in thousandths), never
// through floating point, so that they compare exactly with the cashier's account (Modelo.h).

#include <QFile>
#include <QXmlStreamReader>

#include <optional>
#include <string>
#include <vector>

namespace zv::test::livro {

// "12.3" with 2 decimals -> 1230; nullopt when it is no decimal number or has more non-zero decimals.
inline std::optional<long long> Decimal(const std::string &texto, int casas) {
    if (texto.empty())
        return std::nullopt;
    size_t i = 0;
    const bool negativo = texto[0] == '-';
    if (negativo)
        ++i;
    long long inteiro = 0, fracao = 0;
    int digitos = 0;
    bool ponto = false, algum = false;
    for (; i < texto.size(); ++i) {
        const char c = texto[i];
        if (c == '.' && !ponto) {
            ponto = true;
            continue;
        }
        if (c < '0' || c > '9')
            return std::nullopt;
        algum = true;
        if (!ponto)
            inteiro = inteiro * 10 + (c - '0');
        else if (digitos < casas) {
            fracao = fracao * 10 + (c - '0');
            ++digitos;
        } else if (c != '0')
            return std::nullopt;
    }
    if (!algum)
        return std::nullopt;
    for (; digitos < casas; ++digitos)
        fracao *= 10;
    long long escala = 1;
    for (int k = 0; k < casas; ++k)
        escala *= 10;
    const long long v = inteiro * escala + fracao;
    return negativo ? -v : v;
}

struct LinhaDocumento {
    std::string codigo;                             // cProd
    std::string qCom, vUnCom, vProd, vDesc, vOutro; // as written
};

struct DocumentoFiscal {
    bool cfe = false;
    std::vector<LinhaDocumento> linhas;
    // The totals as written ("" when the tag is absent): ICMSTot's vProd, vDesc, vOutro; vNF (the CF-e's
    // vCFe); the CF-e's subtotal discount and surcharge; the change.
    std::string vProd, vDesc, vOutro, vNF, vDescSubtot, vAcresSubtot, vTroco;
    std::vector<std::string> pagamentos; // each detPag's vPag, or each MP's vMP
};

// Reads the note or CF-e in `arquivo`; nullopt when it cannot be read as XML.
inline std::optional<DocumentoFiscal> LerDocumentoFiscal(const std::string &arquivo) {
    QFile f(QString::fromStdString(arquivo));
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    QXmlStreamReader x(&f);
    DocumentoFiscal d;
    std::vector<std::string> pilha;
    auto dentro = [&](const char *nome) {
        for (const auto &p : pilha)
            if (p == nome)
                return true;
        return false;
    };
    while (!x.atEnd()) {
        x.readNext();
        if (x.isEndElement()) {
            if (!pilha.empty())
                pilha.pop_back();
            continue;
        }
        if (!x.isStartElement())
            continue;
        const std::string nome = x.name().toString().toStdString();
        if (pilha.empty())
            d.cfe = nome == "CFe";
        if (nome == "det")
            d.linhas.emplace_back();
        // Only leaves hold values; an element with children is read on.
        pilha.push_back(nome);
        const bool temFilhos = nome == "det" || nome == "prod" || nome == "total" || nome == "ICMSTot" ||
                               nome == "pag" || nome == "detPag" || nome == "pgto" || nome == "MP" ||
                               nome == "DescAcrEntr" || nome == "infNFe" || nome == "infCFe" ||
                               nome == "NFe" || nome == "nfeProc" || nome == "CFe" || nome == "imposto";
        if (temFilhos)
            continue;
        if (nome != "cProd" && nome != "qCom" && nome != "vUnCom" && nome != "vProd" && nome != "vDesc" &&
            nome != "vOutro" && nome != "vNF" && nome != "vCFe" && nome != "vDescSubtot" &&
            nome != "vAcresSubtot" && nome != "vTroco" && nome != "vPag" && nome != "vMP") {
            x.skipCurrentElement();
            pilha.pop_back();
            continue;
        }
        const std::string valor = x.readElementText().trimmed().toStdString();
        pilha.pop_back();
        if (dentro("prod") && !d.linhas.empty()) {
            auto &l = d.linhas.back();
            std::string *campo = nome == "cProd"    ? &l.codigo
                                 : nome == "qCom"   ? &l.qCom
                                 : nome == "vUnCom" ? &l.vUnCom
                                 : nome == "vProd"  ? &l.vProd
                                 : nome == "vDesc"  ? &l.vDesc
                                 : nome == "vOutro" ? &l.vOutro
                                                    : nullptr;
            if (campo)
                *campo = valor;
        } else if (dentro("ICMSTot")) {
            if (nome == "vProd")
                d.vProd = valor;
            else if (nome == "vDesc")
                d.vDesc = valor;
            else if (nome == "vOutro")
                d.vOutro = valor;
            else if (nome == "vNF")
                d.vNF = valor;
        } else if (dentro("total") && nome == "vCFe")
            d.vNF = valor;
        else if (dentro("DescAcrEntr"))
            (nome == "vDescSubtot" ? d.vDescSubtot : d.vAcresSubtot) = valor;
        else if ((dentro("detPag") && nome == "vPag") || (dentro("MP") && nome == "vMP"))
            d.pagamentos.push_back(valor);
        else if ((dentro("pag") || dentro("pgto")) && nome == "vTroco")
            d.vTroco = valor;
    }
    if (x.hasError())
        return std::nullopt;
    return d;
}

} // namespace zv::test::livro
