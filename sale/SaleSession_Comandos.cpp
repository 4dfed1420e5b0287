// The number panel of the sale screen (pn_numero_cupom): the reprint of a finished coupon, the goods
// exchange of a finished coupon and the number the open coupon will take.

#include "sale/SaleSession.h"

#include "app/Contexto.h"
#include "app/Utilitarios.h"
#include "app/VariaveisModulo.h"
#include "app/VariaveisPrincipal.h"
#include "app/frmmodulo.h"
#include "platform/db/Query.h"
#include "sale/PainelPagamento.h"
#include "sale/VoucherTroca.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QString>

#include <cmath>

namespace zv::sale {

namespace {

using platform::db::Query;

constexpr const char *kModoReimprimir = "REIMPRIMIR CUPOM...";
constexpr const char *kModoTroca = "DIGITE O NUMERO DO CUPOM...";
constexpr const char *kModoAlterar = "ALTERAR NUMERO DO CUPOM...";

// The field shows 0 as "0000": a number made only of zeros (or no digits) is no number.
std::string numeroDigitado(const std::string &texto) {
    const std::string digitos = app::SomenteNumeros(texto);
    if (digitos.find_first_not_of('0') == std::string::npos)
        return {};
    return digitos;
}

} // namespace

void SaleSession::AbrePainelNumeroCupom(const char *modo) {
    tela().Repintar();
    ModoPainelNumero = modo;
    Imprime_display(modo, Cor::Branco);
    tela().AbrirPainel(Painel::NumeroCupom, "0000");
}

void SaleSession::ReimprimirCupom1Click() {
    if (cupom.Aberto()) {
        Imprime_display("CUPOM ABERTO!", Cor::Vermelho);
        return;
    }
    AbrePainelNumeroCupom(kModoReimprimir);
}

void SaleSession::troca_produtoClick() {
    if (cupom.Aberto()) {
        Imprime_display("CUPOM ABERTO!", Cor::Vermelho);
        return;
    }
    AbrePainelNumeroCupom(kModoTroca);
}

void SaleSession::alterar_num_cupomClick() {
    if (!cupom.Aberto()) {
        Imprime_display("CUPOM NÃO ABERTO!", Cor::Vermelho);
        return;
    }
    AbrePainelNumeroCupom(kModoAlterar);
}

std::optional<TrocaCupom> SaleSession::ListaTroca(const std::string &texto) {
    TrocaCupom troca;
    const std::string numero = numeroDigitado(texto);
    if (numero.empty())
        return troca;
    // On a fiscal till the cashier reads the NFC-e number off the note; elsewhere the coupon's own.
    const bool fiscal = ParametroCaixa("ATIVA_N_FISCAL") == principal().InstanciaFiscal;
    Query c(conexao(),
            fiscal ? "select CODIGO, NUMERO, CANCELADO, NFCE_CANCELADA from CUPOM where NFCE_NUM = :NUM"
                   : "select CODIGO, NUMERO, CANCELADO, NFCE_CANCELADA from CUPOM where NUMERO = :NUM");
    if (fiscal)
        c.bind(":NUM", QVariant(QString::fromStdString(numero).toLongLong()));
    else
        c.bind(":NUM", app::CompletaZeros(numero, 6));
    c.exec();
    if (!c.next())
        return troca;
    if (c.inteiro("CANCELADO") != 0 || c.texto("NFCE_CANCELADA") == "S")
        return std::nullopt;
    // Each unit still held is worth what the customer paid for it, its share of the coupon's discount or
    // surcharge included; an exchanged sale stays a sale and lists what is left of it.
    return TrocaDoCupom(conexao(), c.texto("CODIGO"), c.texto("NUMERO"),
                        ParametroCaixa("CONFERE_CASA_DECIMAL") != 0 ? 3 : 2);
}

void SaleSession::ed_numero_cupomKeyPress(char tecla) {
    auto voltaAoProduto = [this] {
        ModoPainelNumero.clear();
        Imprime_display(kMsgInformeProduto, Cor::Branco);
        tela().FecharPainel(Painel::NumeroCupom);
        tela().FocarEntrada();
    };
    if (tecla == '\x1b') {
        ModoPainelNumero.clear();
        modulo().SaidaSenhaLiberada = true;
        Imprime_display(kMsgInformeProduto, Cor::Branco);
        tela().FecharPainel(Painel::NumeroCupom);
        bloqueio().Bloquear(false);
        tela().FocarEntrada();
        return;
    }
    if (tecla != '\r')
        return;
    const std::string texto = numeroDigitado(tela().ValorPainel(Painel::NumeroCupom));
    const std::string modo = ModoPainelNumero;
    if (modo == kModoTroca) {
        const auto troca = ListaTroca(texto);
        if (!troca) {
            Imprime_display("CUPOM CANCELADO!", Cor::Vermelho);
            pausa().Pausar(1500);
            voltaAoProduto();
            return;
        }
        if (troca->trocado) {
            Imprime_display("CUPOM JÁ TROCADO!", Cor::Vermelho);
            pausa().Pausar(1500);
            // Nothing left to take back: its open vouchers printed again.
            janelas().TrocaMercadoria(*troca);
            voltaAoProduto();
            return;
        }
        // A number that finds no sale would open an empty list: the cashier is told to type it again.
        if (troca->scod_cupom.empty()) {
            Imprime_display(texto.empty() ? "INFORME O NÚMERO DO CUPOM!"
                                          : "CUPOM " + texto + " NÃO ENCONTRADO!",
                            Cor::Vermelho);
            pausa().Pausar(1500);
            voltaAoProduto();
            return;
        }
        janelas().TrocaMercadoria(*troca);
        Imprime_display("NUMERO DO CUPOM: " + cupomAberto.numero, Cor::Branco);
        voltaAoProduto();
    } else if (modo == kModoAlterar) {
        // No number keeps the one the coupon has.
        if (!texto.empty())
            cupomAberto.numeroDigitado = app::CompletaZeros(texto, 6);
        Imprime_display("NUMERO DO CUPOM: " + cupomAberto.numero, Cor::Branco);
        voltaAoProduto();
    } else if (modo == kModoReimprimir) {
        reimprime_cupom_fechado(texto);
        voltaAoProduto();
    }
}

namespace {

// A stored path is opened only when it lies inside the folder (its links resolved); anything else counts
// as missing.
bool dentroDaPasta(const std::string &arquivo, const std::string &pasta) {
    if (arquivo.empty() || pasta.empty())
        return false;
    const QString a = QFileInfo(QString::fromStdString(arquivo)).canonicalFilePath();
    const QString p = QFileInfo(QString::fromStdString(pasta)).canonicalFilePath();
    return !a.isEmpty() && !p.isEmpty() && a.startsWith(p + QLatin1Char('/'));
}

std::string pastaDoMes(const std::string &pasta, const QDate &data) {
    return QDir::cleanPath(QString::fromStdString(pasta) + QLatin1Char('/') +
                           data.toString(QStringLiteral("yyyyMM")))
        .toStdString();
}

// The month of an access key (its digits 3 to 6, YYMM); `outra` when the key does not name one.
QDate mesDaChave(const std::string &chave, const QDate &outra) {
    if (chave.size() != 44)
        return outra;
    const QDate mes(2000 + QString::fromStdString(chave.substr(2, 2)).toInt(),
                    QString::fromStdString(chave.substr(4, 2)).toInt(), 1);
    return mes.isValid() ? mes : outra;
}

} // namespace

bool SaleSession::reimprime_cupom_fechado(const std::string &numcup) {
    auto &v = modulo();
    // Every refusal says why on the display, so the operator never waits for a print that will not come.
    const auto recusa = [this](const std::string &motivo) {
        Imprime_display(motivo, Cor::Vermelho);
        pausa().Pausar(1500);
        return false;
    };
    std::string numero = numeroDigitado(numcup);
    if (numero.empty()) {
        Query u(conexao(), v.BancoFirebird ? "select first 1 NUMERO from CUPOM order by DATA desc, HORA desc"
                                           : "select top 1 NUMERO from CUPOM order by DATA desc, HORA desc");
        u.exec();
        if (!u.next())
            return recusa("NENHUM CUPOM PARA REIMPRIMIR!");
        numero = app::SomenteNumeros(u.texto("NUMERO"));
    }
    numero = app::CompletaZeros(numero, 6);
    // The number reprinted, also when none was typed (the last coupon).
    Imprime_display("REIMPRIMINDO CUPOM: " + numero, Cor::Branco);
    Query c(conexao(),
            "select OFFLINE, NFCE_CANCELADA, NFCE_PROTOCOLO, CHAVE_NFCE, DATA, CANCELADO, VALOR_TOTAL "
            "from CUPOM where NUMERO = :NUM");
    c.bind(":NUM", numero).exec();
    if (!c.next())
        return recusa("CUPOM " + numero + " NÃO ENCONTRADO!");
    const int offline = static_cast<int>(c.inteiro("OFFLINE"));
    const std::string chave = app::Aparado(c.texto("CHAVE_NFCE"));
    const QDate data = c.value("DATA").toDate();
    const int caixa = v.CodCaixa;
    ReimpressaoDocumento doc;
    if (offline == 1 && c.inteiro("CANCELADO") == 1 && chave.size() == 44) {
        // Cancelled at the till before its note was sent: what the customer keeps is the cancellation's
        // voucher.
        cancelamento.ComprovanteCancelamentoContingencia(numero, chave, c.real("VALOR_TOTAL"));
        return true;
    }
    if (offline == 0) {
        if (c.texto("NFCE_CANCELADA") == "S")
            return recusa("NFC-E " + numero + " CANCELADA!");
        // A note issued in contingency has no protocol yet: its DANFC-e is in the NFC-e manager.
        if (QString::fromStdString(c.texto("NFCE_PROTOCOLO")).trimmed().isEmpty())
            return recusa("NFC-E EM CONTINGÊNCIA: REIMPRIMA EM NOTAS (CTRL+N)");
        const std::string pasta =
            dados().RetornaStringTabela("NFCE_PASTA_TRANSMITIDAS", "PARAMETROS", "COD_CAIXA", caixa);
        // The note is filed under the month of its own emission, which its key carries: a sale
        // recorded on a movement date of another month still finds it.
        doc.arquivo = pastaDoMes(pasta, mesDaChave(chave, data)) + "/" + chave + "-nfe.xml";
        if (!dentroDaPasta(doc.arquivo, pasta)) {
            contexto().logs.Log("Arquivo XML não encontrado\r" + doc.arquivo);
            return recusa("ARQUIVO XML NÃO ENCONTRADO!");
        }
        doc.impressora = principal().PortaImpressora;
    } else if (offline == 2) {
        const std::string pasta =
            dados().RetornaStringTabela("PASTA_XML_COMPROVANTES", "PARAMETROS", "COD_CAIXA", caixa);
        doc.arquivo = chave;
        if (!dentroDaPasta(doc.arquivo, pasta))
            doc.arquivo = pastaDoMes(pasta, data) + "/" + chave + "-nfe.xml";
        if (!dentroDaPasta(doc.arquivo, pasta)) {
            dialogos().ExibeDialogo("Arquivo XML não encontrado\r" + doc.arquivo, "Gerenciador de Arquivos",
                                    app::tdtInfo);
            return false;
        }
        doc.comprovante = true;
        doc.modelo = "DANFeComprovante" + v.SufixoDanfe + ".fr3";
    } else if (offline == 1 || offline == 3) {
        // A contingency note's DANFC-e is given again from the NFC-e manager, which has its file.
        return recusa("NFC-E " + numero + " EM CONTINGÊNCIA: REIMPRIMA EM NOTAS (CTRL+N)");
    } else {
        return recusa("CUPOM " + numero + " SEM DOCUMENTO PARA REIMPRIMIR!");
    }
    if (!ImprimirReimpressao) {
        Imprime_display("REIMPRESSÃO INDISPONÍVEL NESTE CAIXA", Cor::Vermelho);
        pausa().Pausar(1500);
        return false;
    }
    try {
        ImprimirReimpressao(doc);
    } catch (const std::exception &e) {
        contexto().logs.Log(std::string("Erro ao reimprimir o cupom ") + numero + ": " + e.what());
        Imprime_display(e.what(), Cor::Vermelho);
        pausa().Pausar(1500);
        return false;
    }
    return true;
}

} // namespace zv::sale
