#include "backoffice/MovimentoCaixa.h"

#include "app/RegistroNaoFiscal.h"
#include "app/Utilitarios.h"
#include "platform/db/Conexao.h"
#include "platform/db/Query.h"
#include "sale/RegistrosCupom.h"

#include <QRandomGenerator>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

namespace zv::backoffice {

using platform::db::EBancoDados;
using platform::db::Query;
using platform::db::Transaction;

namespace {

// How often a confirmation starts over when another till advanced the counter at the same moment; the
// pauses grow and differ between tills, so two of them do not collide again in step.
constexpr int kTentativas = 30;

bool conflito(const std::string &erro) {
    return erro.find("deadlock") != std::string::npos || erro.find("conflict") != std::string::npos ||
           erro.find("lock conflict") != std::string::npos;
}

std::string gravar(platform::db::Conexao &c, const MovimentoCaixa &m) {
    const bool sangria = m.tipo == TipoMovimento::Sangria;
    const std::string coluna = sangria ? "SANGRIA" : "SUPRIMENTO";
    Transaction t(c);
    // Advancing first takes the row's lock: a second till waits here and reads the advanced value.
    Query avanca(c, "UPDATE SEQUENCIA SET " + coluna + " = COALESCE(" + coluna + ", 0) + 1");
    avanca.exec();
    if (avanca.linhasAfetadas() < 1)
        throw EBancoDados("A tabela SEQUENCIA não tem a linha dos contadores do caixa.");
    Query le(c, "Select " + coluna + " from Sequencia");
    le.exec();
    if (!le.next())
        throw EBancoDados("A tabela SEQUENCIA não tem a linha dos contadores do caixa.");
    const long long contador = le.inteiro(coluna.c_str()) - 1;
    const std::string codigo = m.IdECF + (sangria ? "SAN" : "SUP") + std::to_string(contador);
    app::RegistroNaoFiscal nf;
    nf.CODIGO = codigo;
    nf.ECF = m.IdECF;
    nf.DATA = app::DataDoRegistro(QDateTime(m.dia, m.hora), m.DataMovimento);
    nf.HORA = m.hora;
    nf.INDICE = m.indice;
    nf.DESCRICAO = NomeMovimento(m.tipo);
    nf.VALOR = base::Currency::FromRaw(m.centavos * 100);
    // A supply keeps no fiscal counters, no till and no authoriser.
    nf.COO = sangria ? m.COO : std::string();
    if (sangria) {
        nf.GNF = m.GNF;
        nf.COD_CAIXA = m.CodCaixa;
        nf.COD_SUP = m.CodSupervisor;
    }
    nf.DENOMINACAO = "CN";
    nf.MOTIVO = m.motivo;
    nf.EX = 0;
    nf.CODVENDEDOR = m.CodOperador;
    nf.COD_OPERADOR = m.CodOperador;
    app::GravarNaoFiscal(c, nf);

    if (!sangria) {
        // "DINEHIRO" is the form every till's rows hold for supplies, and what the payment-means
        // report prints for them.
        sale::InserirCupomForma(
            c, {codigo, codigo, "DINEHIRO", base::Currency::FromRaw(m.centavos * 100), 1, "SUPRIMENTO", 0});
    }
    t.commit();
    return codigo;
}

} // namespace

const char *NomeMovimento(TipoMovimento tipo) {
    return tipo == TipoMovimento::Sangria ? "SANGRIA" : "SUPRIMENTO";
}

std::string GravarMovimento(platform::db::Conexao &conexao, const MovimentoCaixa &movimento) {
    for (int tentativa = 1;; ++tentativa) {
        try {
            return gravar(conexao, movimento);
        } catch (const EBancoDados &e) {
            if (tentativa >= kTentativas || !conflito(e.what()))
                throw;
            std::this_thread::sleep_for(std::chrono::milliseconds(
                QRandomGenerator::global()->bounded(2, 10 + 2 * std::min(tentativa, 10))));
        }
    }
}

} // namespace zv::backoffice
