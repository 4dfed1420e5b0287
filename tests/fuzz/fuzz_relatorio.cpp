// A report template (.fr3, which the updater replaces) read from disk and laid out: every dataset and
// field the template names is given a few rows (a number, a long text, an empty value), and its variables
// a value. Loading never runs code; a template may be refused (ReportError), never crash or hang the till.
#include "AlvoFuzz.h"

#include "platform/report/DataSet.h"
#include "platform/report/Report.h"
#include "platform/report/ReportError.h"

#include <QGuiApplication>
#include <QRegularExpression>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>

namespace {

QGuiApplication &aplicacao() {
    static int argc = 1;
    static char nome[] = "fuzz_relatorio";
    static char *argv[] = {nome, nullptr};
    // Never destroyed: at the process's exit Qt's own globals (the SQL connections') may already be
    // gone when an application object's destructor reaches them.
    static QGuiApplication *app = new QGuiApplication(argc, argv);
    return *app;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *dados, size_t tamanho) {
    (void)aplicacao();
    static const std::string arquivo =
        (std::filesystem::temp_directory_path() / ("zv-fuzz-relatorio-" + std::to_string(getpid()) + ".fr3"))
            .string();
    std::ofstream(arquivo, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char *>(dados), static_cast<std::streamsize>(tamanho));

    zv::platform::report::Report r;
    try {
        r.loadFromFile(QString::fromStdString(arquivo));
    } catch (const std::exception &) {
        return 0;
    }
    // The datasets and fields the text names ("[Ds.Campo]", dataset="Ds", campo="Ds.Campo"); names are
    // looked up ignoring case, so each is given once, in capitals.
    const QString texto =
        QString::fromUtf8(reinterpret_cast<const char *>(dados), static_cast<qsizetype>(tamanho));
    std::map<QString, std::set<QString>> campos;
    static const QRegularExpression campo(
        QStringLiteral(R"(([A-Za-z_][A-Za-z0-9_]*)\.([A-Za-z_][A-Za-z0-9_]*))"));
    static const QRegularExpression conjunto(QStringLiteral(R"(dataset\s*=\s*["']([^"']{1,64})["'])"));
    for (auto it = campo.globalMatch(texto); it.hasNext() && campos.size() < 32;) {
        const auto m = it.next();
        campos[m.captured(1).toUpper()].insert(m.captured(2).toUpper());
    }
    for (auto it = conjunto.globalMatch(texto); it.hasNext() && campos.size() < 32;)
        (void)campos[it.next().captured(1).toUpper()];
    std::vector<std::unique_ptr<zv::platform::report::DataSet>> conjuntos;
    std::vector<zv::platform::report::DataSet *> ponteiros;
    for (const auto &[nome, nomesCampos] : campos) {
        auto ds = std::make_unique<zv::platform::report::DataSet>(nome);
        for (const auto &c : nomesCampos)
            ds->addField(c, zv::platform::report::FieldType::String);
        for (const char *valor :
             {"1234,56", "UMA DESCRICAO LONGA QUE NAO CABE NUMA LINHA SO DO CUPOM FISCAL", ""}) {
            ds->append();
            for (const auto &c : nomesCampos)
                ds->setValue(c, QString::fromUtf8(valor));
        }
        ponteiros.push_back(ds.get());
        conjuntos.push_back(std::move(ds));
    }
    r.setDataSets(ponteiros);
    for (const char *v : {"operador", "nome", "obs", "total", "data"})
        r.setVariable(QString::fromUtf8(v), QStringLiteral("12,34"));
    try {
        (void)r.prepare();
    } catch (const std::exception &) {
    }
    return 0;
}
