#pragma once

#include "platform/db/Conexao.h"
#include "platform/db/Query.h"
#include "platform/os/Logs.h"

#include <QDateTime>

#include <functional>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

struct _xmlNode;

namespace zv::app {

class TProcessos;

// An import file (or one of its values) the till cannot take; the text is the reason, in the words the
// log shows.
class EImportacaoWeb : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One entry of a file the till refuses while the file's other entries go on: a value that does not fit
// its column. The text names the field.
class EEntradaRecusada : public EImportacaoWeb {
public:
    using EImportacaoWeb::EImportacaoWeb;
};

// Customers registered at the till take codes from here up (CLIENTE.CODIGO), counting on from the
// highest taken; the back office's codes stay below, and an import never writes a code of this band, so
// no import replaces a customer registered at the till nor changes whom her sales name.
inline constexpr long long kPrimeiroCodigoClienteCaixa = 2000000000;

// Text from outside as the till keeps it: line breaks, tabs and the bidirectional overrides become a
// single space (a product name with a line break would break the receipt and the NFC-e's text rule).
std::string SemCaracteresDeControle(const std::string &texto);

// The text of the node's child element named `chave`, or of its element child at that position when
// `chave` is a number; a missing child, an empty text or any error gives `padrao`.
std::string ValorFilhoXml(const _xmlNode *no, const std::string &chave, const std::string &padrao);

// A number of the back office: every "." read as the decimal ",", so "12.5" and "12,5" both give 12.5;
// a thousands separator ("1.234,5") is an error. An empty text gives 0. Throws EImportacaoWeb.
double TextoXmlParaFloat(const std::string &texto);
// A plain integer ("-12"); anything else throws EImportacaoWeb.
long long TextoXmlParaInteiro(const std::string &texto);
// "true"/"false" in any case, or a number (non-zero = true); anything else throws EImportacaoWeb.
bool TextoXmlParaBooleano(const std::string &texto);
// An ISO 8601 date-time with its UTC offset, converted to UTC. Throws EImportacaoWeb.
QDateTime TextoXmlParaDataHora(const std::string &texto);

// The import of the back office's XML files ("RECV*.xml" in the program folder's "rcv"): products,
// promotions, customers, users, payment forms and the issuer, into the local tables. UI-free: the main
// window's `tmrWeb` timer calls tmrWebTimer() once per tick, with the timer stopped meanwhile.
//
// Files count as complete once they carry their final name (the synchronisation program writes under
// another name and renames), and are taken oldest name first. A file that fails is logged and moved to
// "rcv_errors"; the next files still import.
class TImportacaoWeb {
public:
    TImportacaoWeb(platform::db::Conexao &conexao, platform::os::ProgramLogs &logs,
                   std::string pastaPrograma);

    // One tick: keeps the synchronisation program running and imports at most one file. True when the
    // timer must be enabled again (always: a failed file no longer stops the later ones).
    bool tmrWebTimer();

    // The next file to import (full path), or empty.
    std::string ProximoArquivo() const;

    // Imports one file: deleted on success; on failure the step and the row are logged and the file is
    // moved to "rcv_errors". True on success.
    bool ImportarArquivo(const std::string &arquivo);

    // The statements that open and undo one entry inside its group's transaction: a savepoint where the
    // database has them, a named save point of the transaction on SQL Server.
    static const char *SqlInicioEntrada(platform::db::Dialeto dialeto);
    static const char *SqlDesfazEntrada(platform::db::Dialeto dialeto);

    // Off in tests and benchmarks: the synchronisation program is not looked for.
    bool IniciarWebsync = true;
    // The program's started processes, through which the synchronisation program is started (once, and
    // again only when that process ended); without them it is not started.
    TProcessos *Processos = nullptr;

    // Called after each group of entries is committed, and every kNosEntrePausas nodes while the file is
    // checked before the import, so a long file can let the window breathe.
    std::function<void()> AoGravarLote;
    static constexpr long long kNosEntrePausas = 50000;

    // Entries are committed in groups; each entry is undone alone when it fails, and the entries
    // before it stay.
    static constexpr int kEntradasPorLote = 500;

    static constexpr const char *kPastaRecebidos = "rcv";
    static constexpr const char *kPastaErros = "rcv_errors";
    static constexpr const char *kWebsync = "websync";

private:
    // One column of the row being written, as the file gave it (for the log) and as it is stored.
    struct Campo {
        std::string coluna;
        std::string texto;
    };
    using Registro = std::vector<Campo>;

    void verificarWebsync();
    void assegurarIndiceCodBarra();
    // Opens the batch when needed and, unless the entry writes with a single statement, a save point
    // that a failure of the entry rolls back to.
    void iniciarEntrada(bool pontoDeSalvamento = true);
    bool concluirEntrada(); // true when the group is full and must be committed
    void gravarLote();
    void desfazerEntrada();
    void gravarContador();
    void importarDocumento(const std::string &arquivo);
    void moverParaErros(const std::string &arquivo);
    void logarFalha(const std::string &mensagem);

    // Writes the rows of one table; defined with the import.
    class Gravador;
    // A list section of the file: its element, the table its entries go to and how one entry is read.
    struct Secao;
    // The file read as a stream.
    class Leitor;

    // Reads every entry of the section the reader stands on, committing them in groups.
    void lerSecao(Leitor &leitor, const Secao &secao);
    // One entry of a section: fills the row, checks its values, opens the entry and writes it.
    void LeituraProduto(const _xmlNode *entrada, Gravador &g);
    void LeituraPromocao(const _xmlNode *entrada, Gravador &g);
    void LeituraCliente(const _xmlNode *entrada, Gravador &g);
    void LeituraFuncionario(const _xmlNode *entrada, Gravador &g);
    void LeituraForma(const _xmlNode *entrada, Gravador &g);
    void LeituraEmitente(const _xmlNode *emitente);

    // Checks every text of the row against the width of its column in `tabela`: a longer value is an
    // error, never cut.
    void conferirTamanhos(const char *tabela) const;
    // A number bound for the column: refused (EEntradaRecusada) when it does not fit the column or is
    // negative (the imported numbers are amounts, quantities and codes). Returns the value.
    template <typename T> T conferirFaixa(const char *tabela, const char *coluna, T valor) const;
    void limparTextos();
    // Files in "rcv" named like a hand-over file that are not plain files (links, pipes, devices,
    // folders): logged once and set aside, never read.
    void afastarArquivosEspeciais();
    bool afastar(const std::string &arquivo);
    const std::string &valor(const char *coluna) const;

    platform::db::Conexao &conexao_;
    platform::os::ProgramLogs &logs_;
    std::string pasta_;
    std::string arquivo_; // file name being imported, for the log
    std::string passo_;
    int entrada_ = 0; // position of the entry being read in its section
    Registro registro_;
    // Files that could be neither deleted nor moved aside: skipped until the next start, so one file
    // cannot fill the log at every tick.
    std::set<std::string> ignorados_;
    std::string ultimoErroPesquisa_;
    std::optional<platform::db::Transaction> lote_;
    std::optional<platform::db::Query> inicioEntrada_;
    // The product counter of SEQUENCIA within the open batch: the next code and the row it is kept in.
    std::optional<long long> proximoProduto_;
    QVariant numeroSequencia_;
    bool contadorAlterado_ = false;
    int entradasNoLote_ = 0;
    bool entradaAberta_ = false;
    bool indiceConferido_ = false;
};

} // namespace zv::app
