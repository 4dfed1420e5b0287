/*
 * Stores the closing of a till, the start of an operator's next period and the pump meter
 * readings, and empties folders. The till closing and the meter readings each run in a transaction
 * on the local database that ends with commit(), so their statements take effect together. The
 * fuel database is only read, and its figures are corrected from the local history before they are
 * stored.
 */
#include "backoffice/FechamentoCaixa.h"

#include "platform/db/CamposLinha.h"
#include "platform/db/Conexao.h"
#include "platform/db/Query.h"

#include <filesystem>

namespace zv::backoffice {

using platform::db::Conexao;
using platform::db::Query;
using platform::db::Transaction;

int FecharCaixaNoBanco(Conexao &local, const ResultadoFechamento &resumo, const DadosFechamentoCaixa &d) {
    Transaction t(local);
    Query(local, "update config set  caixa_situacao = 'FECHADO',caixa_data_movto = :data, "
                 "fechamento = :datafechamento where PARNOM is null")
        .bind(":data", QVariant(d.DataOperador))
        .bind(":datafechamento", QVariant(d.agora))
        .exec();
    // Other tills sharing the database keep their own order numbering.
    if (d.ModuloAtivo)
        Query(local, "update parametros set MODULO_NUMPED = 1, MODULO_MIRVENAS_NUMBAT = 0 "
                     "where COD_CAIXA = :caixa")
            .bind(":caixa", d.CodCaixa)
            .exec();
    // Runs before the commit, so the closing row belongs to the same transaction as the CONFIG
    // update. It gets the same d.agora as the "fechamento" column, so both carry one moment.
    const int codigo = GravarFechamento(local, resumo, d.agora, d.CodCaixa, d.NomeOperador);
    t.commit();
    return codigo;
}

void FecharOperadorNoBanco(Conexao &local, int codOperador, const QDateTime &agora) {
    Query(local, "update adm set data_usuario = :data where codigo = :cod")
        .bind(":data", QVariant(agora))
        .bind(":cod", codOperador)
        .exec();
}

void LimpaPasta(const std::string &pasta) {
    namespace fs = std::filesystem;
    // The error_code overloads report file system failures here instead of throwing them. A file
    // that cannot be deleted is passed over, because increment() sets erro afresh before the loop
    // tests it; a failure to walk the tree ends the loop.
    std::error_code erro;
    if (!fs::is_directory(pasta, erro))
        return;
    for (auto it = fs::recursive_directory_iterator(pasta, erro); !erro && it != fs::end(it);
         it.increment(erro))
        if (!it->is_directory(erro))
            fs::remove(it->path(), erro);
}

namespace {

// The names are the column aliases of the select in RegistrarEncerrantes(); an alias changed there
// must be changed here too.
const platform::db::Campo<Encerrante> kCamposEncerrante[] = {
    {"bico", &Encerrante::Bico},
    {"hexa", &Encerrante::Hexa},
    {"combustivel", &Encerrante::Combustivel},
    {"total_r", &Encerrante::Reais},
    {"total_lt", &Encerrante::Litros},
    {"encerrante_final", &Encerrante::Enc_final},
    {"encerrante_inicial", &Encerrante::Enc_inicial},
};

} // namespace

std::vector<Encerrante> RegistrarEncerrantes(Conexao &local, Conexao &posto, const DadosFechamentoCaixa &d) {
    // Deliveries are matched to nozzles by canal = hexa and summed per nozzle, so a nozzle without
    // deliveries gives no row. The final and initial readings come from the deliveries with the
    // highest and the lowest id.
    Query q(posto, "select b.bico, b.hexa, b.combustivel, sum(a.total_r) as total_r, "
                   "sum(a.total_lt) as total_lt, "
                   "(select x.encerrante from abastecimentos x where x.id = "
                   "(select max(y.id) from abastecimentos y where y.canal = b.hexa)) as encerrante_final, "
                   "(select x.encerrante from abastecimentos x where x.id = "
                   "(select min(y.id) from abastecimentos y where y.canal = b.hexa)) as encerrante_inicial "
                   "from abastecimentos a, bicos b where a.canal = b.hexa "
                   "group by b.bico, b.hexa, b.combustivel order by b.bico");
    q.exec();
    std::vector<Encerrante> bicos = platform::db::LerLinhas(q, kCamposEncerrante);

    Transaction t(local);
    // By reference, so the returned rows carry the corrected initial readings that were stored.
    for (auto &e : bicos) {
        // The readings are texts: the latest row by ID, never the largest text ("999" > "1000").
        Query ultimo(local, "select Enc_final from ENCERRANTES where Bico = :bico and ID = "
                            "(select max(ID) from ENCERRANTES where Bico = :bico2)");
        ultimo.bind(":bico", e.Bico).bind(":bico2", e.Bico).exec();
        // The readings form a chain: if the last stored row ended at "1050" and the first delivery
        // now shows "1060", the new row starts at "1050". Without a stored row the value from the
        // fuel database stays.
        if (ultimo.next())
            e.Enc_inicial = ultimo.texto("Enc_final");
        const auto texto = [](const std::string &v) { return QVariant(QString::fromStdString(v)); };
        platform::db::InserirLinha(local, "ENCERRANTES",
                                   {{"Data", QVariant(d.DataOperador)},
                                    {"Hora", QVariant(d.agora.time())},
                                    {"Bico", e.Bico},
                                    {"Hexa", texto(e.Hexa)},
                                    {"Litros", e.Litros},
                                    {"Reais", e.Reais},
                                    {"Enc_inicial", texto(e.Enc_inicial)},
                                    {"Enc_final", texto(e.Enc_final)},
                                    {"Combustivel", texto(e.Combustivel)},
                                    {"Operador", texto(d.NomeOperador)}});
    }
    t.commit();
    return bicos;
}

} // namespace zv::backoffice
