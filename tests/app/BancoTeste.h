#pragma once

// A till's data root in a temporary folder: settings file, an embedded local database with the whole
// schema, and the application context, for the tests of the data module and the screens.

#include "app/AtualizadorEsquema.h"
#include "app/Contexto.h"
#include "platform/db/FabricaConexoes.h"
#include "platform/db/Query.h"
#include "platform/os/CodePage.h"
#include "platform/os/Paths.h"

#include "TempDir.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace zv::test {

// A till row (CSC id `idToken`, the key of the table) with every required column set to "no" (1), and the
// columns named in `extra`.
inline std::string linhaParametros(int caixa, const std::string &extraColunas = "",
                                   const std::string &extraValores = "",
                                   const std::string &idToken = "000001") {
    return "INSERT INTO PARAMETROS (NFCE_ID_TOKEN, COD_CAIXA, IMPRESSORA_TIPO, GAVETA_TIPO, BALANCA_MODELO, "
           "BALANCA_TIMEOUT, CAIXA_ALOGIN, BALANCA_NDIGITOS, AUTORIZA_CAN_ITEM, AUTORIZA_CAN_CUPOM, "
           "CADASTRA_CHEQUE, "
           "CADASTRA_CRED, HAB_IMG_PRODUTO, HAB_LOGO, ATIVA_N_FISCAL, IDENTIFICA_VENDEDOR, TIPO_Z, "
           "ATIVA_PRE_VENDA, "
           "BALANCA_VELOCIDADE, LOCKUM_APP, FORMAS_PGTO, HAB_TEF, DANFE_COPIAS, DESC_ACRES, HAB_TOUCH, "
           "MODULO_ATIVADO, MOSTRA_BALAO_PRODUTO, PERGUNTA_IMPRESSAO, MODULO_NUMPED, MODULO_MIRVENAS_NUMBAT, "
           "SOLICITA_ID_CUPOM, TEXTO_RODAPE, TIPODANFENFCE, MODULO_TIPO, EMAIL_OP, HAB_2V_SANGRIA, "
           "AUTORIZA_DESC_ACRES, BLOCK_ESTQ_NEG, QTD_VIAS_FECHAMENTO, AUTORIZA_FECHAMENTO, "
           "FECHAMENTO_AGRUPARVENDEDOR, BALANCA_PUXA_PESO, EXIBE_ESTQ_VENDA" +
           extraColunas + ") VALUES ('" + idToken + "', " + std::to_string(caixa) +
           ", 1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, '1111111111', 1, 1, '1', 1, 1, 1, 1, 1, "
           "1, 1, "
           "'rodape', 1, '1', '0', 1, 1, 1, 1, 1, 1, 1, 1" +
           extraValores + ")";
}

class BancoTeste {
    // First, so that they outlive the connections and the context.
    TempDir dir_;
    ScopedEnv home_;

public:
    explicit BancoTeste(std::vector<std::string> parametros = {"-firebird"}, bool criarBanco = true)
        : home_("ZORVANA_HOME", dir_.path()) {
        contexto = std::make_unique<app::TContexto>(app::LinhaComando::Ler(parametros));
        contexto->settings.Gravar("BancoLocal", "GravacaoSincrona", "0"); // throw-away database
        contexto->settings.Gravar("BancoServidor", "TempoLimite", "1");
        contexto->exibirErro = [this](const std::string &texto, const std::string &titulo) {
            erros.push_back(titulo + ": " + texto);
        };
        if (!criarBanco)
            return;
        platform::db::FabricaConexoes fabrica(contexto->settings);
        conexao = fabrica.AbrirLocal(true);
        app::AtualizadorEsquema(*conexao).Atualizar();
    }

    // Opens the local database as a copy of a model built once per test program with the whole schema
    // and the till's row as the data module makes it (building the schema costs far more than a copy).
    // The model's back-office host refuses at once; the default one would make every test wait for the
    // connection's time limit. For a BancoTeste made without its database.
    void CopiarBancoModelo() {
        namespace fs = std::filesystem;
        static TempDir pastaModelo;
        static const fs::path modelo = [] {
            const fs::path arquivo = fs::path(pastaModelo.path()) / "DATPDV.FDB";
            BancoTeste construtor;
            if (!construtor.CriarModulo())
                throw std::runtime_error("data module");
            construtor.Sql("UPDATE PARAMETROS SET BANCO_HOST = '127.0.0.1:1'");
            const fs::path origem = platform::os::NormalizarCaminho(construtor.conexao->parametros().banco);
            construtor.contexto->frmmodulo.reset();
            construtor.conexao->Fechar();
            fs::copy_file(origem, arquivo);
            return arquivo;
        }();
        platform::db::FabricaConexoes fabrica(contexto->settings);
        const fs::path destino = platform::os::NormalizarCaminho(fabrica.LocalFirebird().banco);
        fs::create_directories(destino.parent_path());
        fs::copy_file(modelo, destino, fs::copy_options::overwrite_existing);
        conexao = fabrica.AbrirLocal(true);
    }

    // Runs a statement on the seeding connection.
    void Sql(const std::string &sql) { conexao->Executar(QString::fromStdString(sql)); }

    // Creates the data module and runs its creation handler.
    bool CriarModulo() {
        contexto->frmmodulo = std::make_unique<app::Tfrmmodulo>(
            contexto->settings, contexto->logs, contexto->modulo, contexto->principal, contexto->linha,
            [this](const std::string &texto, const std::string &titulo) {
                erros.push_back(titulo + ": " + texto);
            });
        return contexto->frmmodulo->DataModuleCreate();
    }
    app::Tfrmmodulo &modulo() { return *contexto->frmmodulo; }
    app::TVariaveisModulo &v() { return contexto->modulo; }

    std::string Log() const {
        std::ifstream f(dir_.path() + "/PDV/logPDV.txt", std::ios::binary);
        return platform::os::AnsiParaUtf8(std::string((std::istreambuf_iterator<char>(f)), {}));
    }
    const std::string &pasta() const { return dir_.path(); }

    std::unique_ptr<app::TContexto> contexto;
    std::unique_ptr<platform::db::Conexao> conexao;
    std::vector<std::string> erros;
};

} // namespace zv::test
