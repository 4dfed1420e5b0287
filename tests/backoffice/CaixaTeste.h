/*
 * Sets up a till whose counters, issuer and operator are the same at the start of each test, and
 * drives its windows through real key events. The constructor copies the model database, creates
 * the data module, and only then rewrites the rows and context fields that the tests rely on.
 * Printed vouchers go through the Pdf callback into files listed in vias, while the messages shown
 * are read back from the driver. Keys go to whatever holds the focus, so a window goes through
 * Mostrar before Tecla or Digita is used.
 */
#pragma once

// A till (till 1, operator 3 "MARIA") on an embedded local database with the whole schema, its data
// module, a dialog driver, and vouchers captured as PDF files.

#include "app/BancoTeste.h"
#include "app/DriverTeste.h"
#include "backoffice/ComprovanteMovimento.h"
#include "platform/os/Paths.h"
#include "platform/report/PdfTools.h"
#include "platform/report/Report.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace zv::test {

struct CaixaTeste {
    BancoTeste b{{"-firebird"}, false};
    DriverTeste driver;
    std::vector<std::string> vias; // one PDF per voucher printed

    CaixaTeste() {
        b.CopiarBancoModelo();
        // A failed setup throws, so no test runs on a half-built till; the first recorded error
        // becomes the text, or "data module" when none was recorded.
        if (!b.CriarModulo())
            throw std::runtime_error(b.erros.empty() ? "data module" : b.erros.front());
        // The opening tests count on these values: NUMERO stays 1 when an opening is cancelled,
        // and the first supply is CX001SUP3.
        b.Sql("DELETE FROM SEQUENCIA");
        b.Sql("INSERT INTO SEQUENCIA (NUMERO, SANGRIA, SUPRIMENTO) VALUES ('1', 12, 3)");
        // Two rows, so that a test can tell whether a change of state reached the whole table or
        // just one row.
        b.Sql("DELETE FROM CONFIG");
        b.Sql("INSERT INTO CONFIG (CODIGO, CAIXA_SITUACAO) VALUES (1, 'FECHADO')");
        b.Sql("INSERT INTO CONFIG (CODIGO, CAIXA_SITUACAO) VALUES (2, 'FECHADO')");
        // The sale screen starts only with the store's issuer.
        b.Sql(
            "UPDATE OR INSERT INTO EMITENTE (CODIGO, COD_EMP, FILIAL, FANTASIA, CNPJ, IE, CEP, TELEFONE, UF, "
            "COD_MUNICIPIO_IBGE, ENDERECO, ENDERECO_NUMERO, BAIRRO, CIDADE, CRT) VALUES ('000001', 1, "
            "'LOJA TESTE LTDA', 'LOJA TESTE', '11222333000181', '110042490114', '01310-100', "
            "'(11) 3333-4444', 'SP', '3550308', 'AVENIDA PAULISTA', '1000', 'BELA VISTA', 'SAO PAULO', '1')");
        auto &p = b.contexto->principal;
        p.CodOperador = 3;
        p.NomeOperador = "MARIA";
        p.DataMovimento = QDateTime(QDate::currentDate(), QTime(0, 0));
        p.TipoImpressora = app::TImpressora::NaoFiscal;
        auto &m = b.v();
        m.TotalizadorSangria = "SA";
        m.TotalizadorSuprimento = "SU";
        m.GNF = "000007";
    }

    // The callback keeps a pointer to this object, which must outlive the windows that hold it.
    // The number comes from the list before it grows: via1.pdf, then via2.pdf.
    backoffice::DestinoComprovante Pdf() {
        return [this](const platform::report::Report &r) {
            const std::string arquivo = b.pasta() + "/via" + std::to_string(vias.size() + 1) + ".pdf";
            r.exportPdf(QString::fromStdString(arquivo), {});
            vias.push_back(arquivo);
        };
    }

    // Both a missing row and a NULL give -1, which keeps them apart from a real count of 0.
    long long n(const std::string &sql) {
        platform::db::Query q(*b.conexao, sql);
        q.exec();
        return q.next() && !q.value(0).isNull() ? q.value(0).toLongLong() : -1;
    }
    std::string texto(const std::string &sql) {
        platform::db::Query q(*b.conexao, sql);
        q.exec();
        return q.next() ? q.value(0).toString().toStdString() : "<nenhuma linha>";
    }
    std::vector<std::string> mensagens() const {
        std::vector<std::string> r;
        for (const auto &v : driver.vistos)
            r.push_back(v.texto);
        return r;
    }
    // Matches part of a message, unlike mensagens, which serves comparisons of whole texts in
    // order.
    bool viu(const std::string &texto) const {
        for (const auto &v : driver.vistos)
            if (v.texto.find(texto) != std::string::npos)
                return true;
        return false;
    }
};

// Shows a window and gives it the keyboard, as the operator finds it.
inline void Mostrar(QWidget &janela) {
    janela.show();
    QApplication::setActiveWindow(&janela);
    // Until the window is active there may be no focus widget, and the key helpers would have no
    // target.
    EXPECT_TRUE(QTest::qWaitForWindowActive(&janela));
}

inline QWidget *Foco() {
    return QApplication::focusWidget();
}
inline void Tecla(Qt::Key k, Qt::KeyboardModifiers mod = Qt::NoModifier) {
    // Falls back to the active window when no field has the focus; Digita has no fallback and
    // needs a focused field.
    QWidget *alvo = Foco() ? Foco() : QApplication::activeWindow();
    QTest::keyClick(alvo, k, mod);
}
inline void Digita(const QString &texto) {
    QTest::keyClicks(Foco(), texto);
}

} // namespace zv::test
