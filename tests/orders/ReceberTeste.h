#pragma once

// The receivables against the back office: one private MariaDB server per test program (started by the
// first fixture), the databases rebuilt for each test, and a till whose back-office connection reaches
// them, with a dialog driver and till 1 open in c000045 unless a test closes it.

#include "BancosRetaguarda.h"
#include "app/BancoTeste.h"
#include "app/DriverTeste.h"
#include "backoffice/CaixaTeste.h"

#include "app/frmmodulo.h"
#include "platform/db/Query.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace zv::test {

class ReceberTeste : public SuiteRetaguarda {
protected:
    void SetUp() override {
        SuiteRetaguarda::SetUp();
        if (HasFatalFailure())
            return;
        b = std::make_unique<BancoTeste>(std::vector<std::string>{"-firebird"}, false);
        b->CopiarBancoModelo();
        b->Sql("UPDATE PARAMETROS SET BANCO_HOST = '" + bancos_->Host() + "', BANCO_CAMINHO_BASE = '" +
               bancos_->Caminho() + "', HOST_POSTO = '" + bancos_->Host() + "'");
        ASSERT_TRUE(b->CriarModulo());
        ASSERT_TRUE(b->modulo().Conexao_server && b->modulo().Conexao_server->Aberta());
        b->v().CodCaixa = 1;
        InserirCaixaRetaguarda(r(), "000001", 1, "2026-01-10");
        InserirCliente(r(), {.codigo = "000002", .nome = "JOAO DA SILVA", .limite = 500});
        Config("contasreceber_carencia = 0, contasreceber_taxajuros = 1, contasreceber_multa = 2");
    }
    void TearDown() override { b.reset(); }

    platform::db::Conexao &r() { return bancos_->retaguarda(); }
    platform::db::Conexao &servidor() { return *b->modulo().Conexao_server; }
    void Config(const std::string &sets) {
        r().Executar(QString::fromStdString("UPDATE c000001 SET " + sets));
    }
    void Sql(const std::string &sql) { r().Executar(QString::fromStdString(sql)); }
    std::string Texto(const std::string &sql) {
        platform::db::Query q(r(), sql);
        q.exec();
        return q.next() ? q.value(0).toString().toStdString() : "<nenhuma linha>";
    }
    // The first column of every row, joined by commas.
    std::string Juntas(const std::string &sql) {
        platform::db::Query q(r(), sql);
        q.exec();
        std::string s;
        while (q.next())
            s += (s.empty() ? "" : ",") + q.value(0).toString().toStdString();
        return s;
    }
    long long N(const std::string &sql) {
        platform::db::Query q(r(), sql);
        q.exec();
        return q.next() && !q.value(0).isNull() ? q.value(0).toLongLong() : -1;
    }
    bool Viu(const std::string &texto) const {
        for (const auto &v : driver.vistos)
            if (v.texto.find(texto) != std::string::npos)
                return true;
        return false;
    }

    std::unique_ptr<BancoTeste> b;
    DriverTeste driver;
};

// Runs a step on the modal window of that object name once it shows (a picker opened by a key).
inline void NaJanela(const QString &nome, std::function<void(QWidget *)> passo, int tentativas = 150) {
    QTimer::singleShot(20, [=] {
        QWidget *w = QApplication::activeModalWidget();
        if (w && w->objectName() == nome && w->isVisible()) {
            QApplication::setActiveWindow(w);
            passo(w);
        } else if (tentativas > 0) {
            NaJanela(nome, passo, tentativas - 1);
        }
    });
}

} // namespace zv::test
