#pragma once

// The ledger's promotions by product, imported as the back office sends them: the test writes its file
// in the program folder's "rcv" and runs the till's own import on the data root before the first start.

#include "ledger/programa/PromocoesImportadas.h"

#include "app/ImportacaoWeb.h"
#include "platform/os/Paths.h"

#include <QDateTime>

#include <filesystem>
#include <fstream>

namespace zv::test::livro {

// A local date and time written with the till's own offset, as the back office writes them.
inline std::string HoraComFuso(const QDateTime &local) {
    const int s = local.offsetFromUtc(), m = std::abs(s) / 60;
    char fuso[16];
    std::snprintf(fuso, sizeof fuso, "%c%02d:%02d", s < 0 ? '-' : '+', m / 60, m % 60);
    return local.toString("yyyy-MM-ddTHH:mm:ss").toStdString() + fuso;
}

// Imports the promotions, from the run's first minute on (its first step, at 06:00 of its first day): a
// period read in the wrong zone then misses the run's first hours; false (with the reason in `erro`) when
// the import refused its file.
inline bool ImportarPromocoes(platform::db::Conexao &conexao, platform::os::ProgramLogs &logs,
                              const QDate &primeiroDia, std::string &erro) {
    const std::string pasta = platform::os::PastaDoPrograma();
    std::filesystem::create_directories(pasta + app::TImportacaoWeb::kPastaRecebidos);
    const std::string arquivo = pasta + app::TImportacaoWeb::kPastaRecebidos + "/RECV20261215000000.xml";
    std::ofstream(arquivo, std::ios::binary)
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<sync><produtos></produtos><promocoes>"
        << SecaoPromocoesImportadas(HoraComFuso(QDateTime(primeiroDia, QTime(6, 0))),
                                    HoraComFuso(QDateTime(primeiroDia.addDays(3650), QTime(23, 59, 59))))
        << "</promocoes><clientes></clientes><funcionarios></funcionarios><formas></formas><emitente><id>0</"
           "id>"
           "</emitente></sync>";
    app::TImportacaoWeb importacao(conexao, logs, pasta);
    importacao.IniciarWebsync = false;
    if (!importacao.ImportarArquivo(arquivo)) {
        erro = "a importação recusou " + arquivo;
        return false;
    }
    return true;
}

} // namespace zv::test::livro
