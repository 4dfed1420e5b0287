// The pump concentrator's rows (its nozzles and pending deliveries) as the fuel panel reads them: each line
// of the input a row, "B|bico|hexa|combustivel|bomba|tanque" a nozzle and
// "registro|canal|data|hora|litros|total|ppu|encerrante|ex" a delivery, stored with the concentrator's
// column types (a value its column cannot hold is no row). The panel brings them in, lists them, and sells
// the first one into the open coupon as Enter does.
#include "AlvoFuzz.h"
#include "CaixaFuzz.h"

#include "app/frmmodulo.h"
#include "orders/Abastecimentos.h"
#include "platform/db/FabricaConexoes.h"

#include <sstream>
#include <vector>

namespace {

// A panel view that shows nothing. LinhaSelecionada answers 0 whatever was listed, which is what
// points the key press at the end of each run to the first row.
struct TelaPostoFuzz : zv::sale::TelaPosto {
    void MostrarBicos(const std::vector<zv::sale::LinhaBico> &) override {}
    void MostrarAbastecimentos(const std::vector<zv::sale::LinhaPosto> &) override {}
    int LinhaSelecionada() const override { return 0; }
    void StatusConexao(bool, const std::string &) override {}
    std::string AreaTransferencia() const override { return {}; }
    void MostrarPainel(bool) override {}
};

// The till plus a second database for the concentrator, built once per process. caixa is declared
// first because the constructor body already needs its folder, settings and session.
struct Posto {
    zv::fuzz::CaixaFuzz &caixa = zv::fuzz::CaixaFuzz::instancia();
    TelaPostoFuzz tela;
    zv::platform::db::Conexao *posto = nullptr;

    Posto() {
        auto &b = caixa.caixa.b;
        zv::platform::db::FabricaConexoes fabrica(b.contexto->settings);
        auto p = fabrica.LocalFirebird();
        p.banco = b.pasta() + "/POSTO.FDB";
        p.criarSeFaltar = true;
        p.gravacaoSincrona = false;
        auto conexao = std::make_unique<zv::platform::db::Conexao>(p);
        conexao->Abrir();
        conexao->Executar("CREATE TABLE bicos (bico INTEGER NOT NULL, hexa VARCHAR(10) NOT NULL, "
                          "combustivel VARCHAR(80), bomba INTEGER, tanque INTEGER)");
        conexao->Executar(
            "CREATE TABLE abastecimentos (id INTEGER NOT NULL, registro INTEGER NOT NULL, "
            "canal VARCHAR(10) NOT NULL, data DATE, hora TIME, total_lt NUMERIC(15,3) DEFAULT 0, "
            "total_r NUMERIC(15,2) DEFAULT 0, ppu NUMERIC(15,3) DEFAULT 0, encerrante "
            "NUMERIC(15,3) DEFAULT 0, ex INTEGER DEFAULT 0)");
        // The raw pointer is taken before the move: the module owns the connection from the next
        // line on, and posto stays valid only while the module keeps it.
        posto = conexao.get();
        b.modulo().conexao_posto = std::move(conexao);
        b.v().HabPosto = true;
        // The fuels the deliveries name.
        zv::test::InserirProduto(*b.conexao, {"40", "40", "GASOLINA COMUM", "LT", 5.89});
        zv::test::InserirProduto(*b.conexao, {"41", "41", "ETANOL", "LT", 3.99});
        // The session gets the address of a member, so this object must stay where it was built;
        // the static in the entry function sees to that.
        caixa.sessao->posto.telaPosto = &tela;
    }
};

// Empty fields in the middle are kept but a trailing one is lost: "a||b" gives three fields,
// "a|b|" gives two, and an empty line none. Callers resize the result before indexing it.
std::vector<std::string> campos(const std::string &linha) {
    std::vector<std::string> r;
    std::stringstream in(linha);
    for (std::string c; std::getline(in, c, '|');)
        r.push_back(c);
    return r;
}

// Lets a refusal pass so the steps after it still run. Only std::exception is caught.
template <class F> void tentar(F &&f) {
    try {
        f();
    } catch (const std::exception &) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *dados, size_t tamanho) {
    static Posto p;
    using zv::platform::db::Query;
    auto &posto = *p.posto;
    // The tables outlive each input, so they are emptied first; otherwise rows of earlier inputs
    // would be listed with this one's. The session itself is not rebuilt.
    posto.Executar("DELETE FROM bicos");
    posto.Executar("DELETE FROM abastecimentos");
    std::istringstream in(zv::fuzz::Texto(dados, tamanho));
    int id = 0;
    // The limit counts deliveries, not lines: id moves only when a delivery is bound, so nozzle
    // rows and skipped lines don't use it up. A delivery refused on execution still does.
    for (std::string linha; std::getline(in, linha) && id < 32;) {
        auto c = campos(linha);
        if (c.size() >= 2 && c[0] == "B") {
            // Pads missing fields with empty strings and drops extra ones, so c[1] to c[5] exist:
            // "B|1|44" leaves c[3], c[4] and c[5] empty.
            c.resize(6);
            tentar([&] {
                Query(posto, "INSERT INTO bicos (bico, hexa, combustivel, bomba, tanque) VALUES (CAST(:B AS "
                             "INTEGER), :H, :C, CAST(:BO AS INTEGER), CAST(:T AS INTEGER))")
                    .bind(":B", c[1])
                    .bind(":H", c[2])
                    .bind(":C", c[3])
                    .bind(":BO", c[4])
                    .bind(":T", c[5])
                    .exec();
            });
        } else if (c.size() >= 2) {
            c.resize(9);
            tentar([&] {
                // Values are bound as text and converted by the database's CASTs, so a malformed
                // number or date fails inside tentar and costs that row alone.
                Query(posto,
                      "INSERT INTO abastecimentos (id, registro, canal, data, hora, total_lt, total_r, "
                      "ppu, encerrante, ex) VALUES (:ID, CAST(:R AS INTEGER), :C, CAST(:D AS DATE), "
                      "CAST(:HO AS TIME), CAST(:L AS NUMERIC(15,3)), CAST(:TO AS NUMERIC(15,2)), "
                      "CAST(:P AS NUMERIC(15,3)), CAST(:E AS NUMERIC(15,3)), CAST(:X AS INTEGER))")
                    .bind(":ID", ++id)
                    .bind(":R", c[0])
                    .bind(":C", c[1])
                    .bind(":D", c[2])
                    .bind(":HO", c[3])
                    .bind(":L", c[4])
                    .bind(":TO", c[5])
                    .bind(":P", c[6])
                    .bind(":E", c[7])
                    .bind(":X", c[8])
                    .exec();
            });
        }
    }
    auto &controle = p.caixa.sessao->posto;
    // Both commands run outside tentar: an exception from either one ends the run, unlike in the
    // two steps below.
    controle.ExecutaComandoConcentrador("(&S)");
    controle.ExecutaComandoConcentrador("(&A)");
    // Pending deliveries come from the concentrator's database, while the reason for refusing each
    // is looked up in the till's own. The tentar surrounds the whole loop, so a throw skips the
    // remaining deliveries.
    tentar([&] {
        auto &local = *p.caixa.caixa.b.conexao;
        for (const auto &a : zv::orders::AbastecimentosPendentes(posto, {}))
            (void)zv::orders::MotivoRecusa(local, a);
    });
    tentar([&] { controle.grid_abastecimentoKeyPress(); });
    return 0;
}
