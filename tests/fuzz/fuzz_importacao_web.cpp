// The back office's hand-over file imported into a real local database: whatever the file holds, the
// import takes it or refuses it (logged, moved aside), and never crashes the till.
#include "AlvoFuzz.h"

#include "app/AtualizadorEsquema.h"
#include "app/ImportacaoWeb.h"
#include "platform/db/FabricaConexoes.h"
#include "platform/os/Logs.h"
#include "platform/os/Paths.h"
#include "platform/os/Settings.h"

#include <QCoreApplication>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

namespace {

namespace fs = std::filesystem;

// One data root for the whole run, with the schema and the counter row the import needs.
struct Till {
    std::string raiz;
    std::unique_ptr<zv::platform::os::Settings> settings;
    std::unique_ptr<zv::platform::os::ProgramLogs> logs;
    std::unique_ptr<zv::platform::db::Conexao> conexao;
    std::unique_ptr<zv::app::TImportacaoWeb> importacao;

    Till() {
        std::string modelo = (fs::temp_directory_path() / "zv-fuzz-importacao-XXXXXX").string();
        raiz = mkdtemp(modelo.data());
        setenv("ZORVANA_HOME", raiz.c_str(), 1);
        const std::string pasta = zv::platform::os::PastaDoPrograma();
        fs::create_directories(pasta + "rcv");
        settings = std::make_unique<zv::platform::os::Settings>();
        settings->Gravar("BancoLocal", "GravacaoSincrona", "0");
        logs = std::make_unique<zv::platform::os::ProgramLogs>(pasta);
        zv::platform::db::FabricaConexoes fabrica(*settings);
        conexao = fabrica.AbrirLocal(true);
        zv::app::AtualizadorEsquema(*conexao).Atualizar();
        conexao->Executar("INSERT INTO SEQUENCIA (NUMERO, PRODUTO, BAIXA) VALUES ('1', 100, 1)");
        importacao = std::make_unique<zv::app::TImportacaoWeb>(*conexao, *logs, pasta);
        importacao->IniciarWebsync = false;
    }
    ~Till() {
        importacao.reset();
        conexao.reset();
        std::error_code ec;
        fs::remove_all(raiz, ec);
    }
    static Till &instancia() {
        static int argc = 1;
        static char nome[] = "fuzz_importacao_web";
        static char *argv[] = {nome, nullptr};
        static QCoreApplication app(argc, argv);
        static Till till;
        return till;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *dados, size_t tamanho) {
    Till &t = Till::instancia();
    const std::string arquivo = zv::platform::os::PastaDoPrograma() + "rcv/RECV1.xml";
    std::ofstream(arquivo, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char *>(dados), static_cast<std::streamsize>(tamanho));
    t.importacao->ImportarArquivo(arquivo);
    // A refused file waits in rcv_errors; the next input starts from an empty folder.
    std::error_code ec;
    fs::remove_all(zv::platform::os::PastaDoPrograma() + "rcv_errors", ec);
    fs::remove(arquivo, ec);
    return 0;
}
