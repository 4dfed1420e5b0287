#pragma once

#include "app/LinhaComando.h"
#include "app/VariaveisModulo.h"
#include "app/VariaveisPrincipal.h"
#include "fiscal/dfe/FscNFe.h"
#include "fiscal/sat/FscSAT.h"
#include "platform/db/Conexao.h"
#include "platform/os/Logs.h"
#include "platform/os/Settings.h"

#include <QHash>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zv::platform::db {
class Query;
}

namespace zv::app {

// A payment form enabled at this till. `forma_tipo` is the till's own kind code, not FORMAS.TIPO.
struct TFormaPgto {
    std::string Nome;
    double Valor_Acumulado = 0;
    double Valor_Ultimo_Cupom = 0;
    int id = 0;
    int forma_tipo = 0;
};

struct TAliquotaTabela {
    std::string Codigo;
    double Aliquota = 0;
};

// The data module: the till's three database connections, the start-up repairs of the local
// settings, the copy of the settings into the program-wide variables, the payment forms and the small
// lookups through which every window reads single settings. No screens of its own: messages go through
// the host's ExibirErro.
class Tfrmmodulo {
public:
    using ExibirErroFn = std::function<void(const std::string &texto, const std::string &titulo)>;

    Tfrmmodulo(platform::os::Settings &settings, platform::os::ProgramLogs &logs, TVariaveisModulo &modulo,
               TVariaveisPrincipal &principal, LinhaComando linha, ExibirErroFn exibirErro);
    ~Tfrmmodulo();

    // The program-wide variables of this unit.
    TVariaveisModulo &Variaveis() { return v_; }

    // The creation handler. False when the local database could not be opened: the message was shown
    // and the program must end; nothing after the local database step runs then.
    bool DataModuleCreate();
    // The program's start: the creation leaves the back office's connection made but closed, and
    // ConectarServidorAdiado opens it once the main window is on screen (an attachment there costs the
    // start as much as the local one, a server far away much more).
    void AdiarServidor() { adiarServidor_ = true; }
    // Opens the back office's connection the creation left closed, once; a failure is logged as there.
    void ConectarServidorAdiado();

    // One column of the first row of a table; table and column must be names of the local schema.
    QVariant RetornaCampoTabela(const std::string &CampoRetorno, const std::string &TABELA);
    // One column of the row whose key column equals the key; a missing row or NULL gives 0 / "".
    // Names outside the local schema are refused (EBancoDados) and never reach the database.
    int RetornaIntegerTabela(const std::string &CampoRetorno, const std::string &TABELA,
                             const std::string &Campochave, int ValorChave);
    std::string RetornaStringTabela(const std::string &CampoRetorno, const std::string &TABELA,
                                    const std::string &Campochave, int ValorChave);

    // While one lives, this till's settings row (PARAMETROS by COD_CAIXA) is read once, at the first
    // single read, and the single reads of it answer from that row: a sale's confirmation asks for a
    // dozen of them, each a statement and a commit. The counters the sale itself moves are still read
    // from the table. On Firebird the row is kept from one to the next while its record version stays
    // the one read (or one the till's own counter writes made from it): a change by anyone else, or a
    // write of any other column, makes the next one read it again.
    class LeituraUnicaParametros {
    public:
        explicit LeituraUnicaParametros(Tfrmmodulo &modulo);
        ~LeituraUnicaParametros();
        LeituraUnicaParametros(const LeituraUnicaParametros &) = delete;
        LeituraUnicaParametros &operator=(const LeituraUnicaParametros &) = delete;

    private:
        Tfrmmodulo &modulo_;
    };

    // The till's own write of counter columns of its settings row (never answered from the copy), in the
    // caller's transaction: "update PARAMETROS set <atribuicoes> where COD_CAIXA = :CAIXA", and
    // "and (<condicao>)" when one is given; `ligar` binds the values of both. Returns the rows written.
    long long EscreveContadoresParametros(platform::db::Conexao &db, int caixa,
                                          const std::string &atribuicoes, const std::string &condicao,
                                          const std::function<void(platform::db::Query &)> &ligar);

    // True when an active user of that level has that password; its code goes to CodSupervisor.
    bool GerenteLiberou(const std::string &senha, const std::string &nivel);

    // The kind of the enabled payment form named exactly so (the last such row), or -1.
    int tbeFormaparaIntTipo(const std::string &forma) const;

    // Builds tbForma_Pgto from the kind lists and PARAMETROS.FORMAS_PGTO of this till.
    bool CarregaFormasPagamento();

    // The issuer of this till (PARAMETROS.ID_EMITENTE, or the store's first issuer "000001") into the
    // Emitente... variables; false, with the variables as they were, when EMITENTE has neither. The
    // note's issuer columns are read again at their next need.
    bool CarregaDadosEmitente();

    // The issuer's columns an NFC-e takes beyond the Emitente... variables: the address of the store's
    // issuer (COD_EMP 1) and the PIS/COFINS of the first issuer row. Read at the first need and kept
    // until the issuer is loaded again, rather than two statements for every note.
    struct EmitenteNota {
        std::string UF, CodMunicipioIBGE, Endereco, EnderecoNumero, Complemento, Bairro, Cidade, CRT;
        double PIS = 0, COFINS = 0;
        int CSTPIS = 0, CSTCOFINS = 0;
    };
    const EmitenteNota &DadosEmitenteNota();

    // Sets the NF-e component from this till's PARAMETROS row. Called before every NF-e operation,
    // since the sale screen moves the note folder and the DANFC-e template between uses. Errors of the
    // query or of a setting (a state that is no state, a CSC id too long) reach the caller.
    void ConfigurarNFCe();

    // The DANFC-e report lives with the screens; its owner links it here and tells how its template
    // file is set, so that ConfigurarNFCe can put the template back.
    void LigarDANFCe(dfe::DanfeNFe *danfe, std::function<void(const std::string &)> definirModelo);
    dfe::DanfeNFe *FSCDANFENFCe() const { return FSCNFCe->DANFE(); }
    // The DANFC-e template ConfigurarNFCe sets: the program folder's "Schemas/DANFeNFCe.fr3".
    static std::string ModeloDANFCe();

    // Mails Corpo (and the file Anexo when it exists) to email, or to EmailDestinoFechamento when email
    // is empty, through the automatic-mail account of zorvana.ini over implicit TLS, the server's
    // certificate verified. The outcome goes to the log, and is returned to a caller who tells the
    // operator: empty when sent, else why not.
    std::string EnviarFEmail(const std::string &Titulo, const std::string &Corpo, const std::string &email,
                             const std::string &Anexo);

    // SQL of one row or of the store's settings row in the local database's dialect.
    std::string PrimeiraLinha(const std::string &colunas, const std::string &resto) const;
    std::string SqlConfigLoja() const;

    platform::db::Conexao &Local() { return *Conexao_pdv; }

    std::unique_ptr<platform::db::Conexao> Conexao_pdv;
    std::unique_ptr<platform::db::Conexao> Conexao_server;
    std::unique_ptr<platform::db::Conexao> conexao_posto;
    std::vector<TFormaPgto> tbForma_Pgto;
    std::vector<TAliquotaTabela> tbAliquota;
    // The NF-e component of the till, with its fixed settings already in place.
    std::unique_ptr<dfe::TFscNFe> FSCNFCe;

    // --- SAT ---
    // The SAT component with its fixed settings: the library, its log and the document folders in the
    // program folder; the activation code and the software house's signature are read from this till's
    // PARAMETROS row at every use, never kept.
    std::unique_ptr<sat::TFscSAT> FscSAT;
    // The CF-e's options and this till's number on the SAT component (once, at the sale screen's
    // creation).
    void ConfigurarSat();
    // Shows the authority's message of a SAT answer ("code-message") in a warning box; the screens set
    // it, and without one the text goes to the error display.
    std::function<void(const std::string &texto)> ExibirAvisoSAT;

private:
    void erroBancoLocal(const std::string &erro);
    void abrirBancoLocal();
    void repararParametros();
    void repararUsuarios();
    void lerParametrosDoCaixa();
    void conectarServidor();
    void configurarPosto();
    void carregarListasFormas();
    void lerConfiguracaoLoja();
    void criarFSCNFCe();
    void criarFscSAT();
    std::string parametroSAT(const std::string &coluna);
    std::string sqlConsulta(const std::string &campo, const std::string &tabela,
                            const std::string &chave) const;
    // The column from the settings row read once, when a LeituraUnicaParametros lives and the read is
    // one of that row; nullopt when the table must be asked.
    std::optional<QVariant> parametroLido(const std::string &campo, const std::string &tabela,
                                          const std::string &chave, int valor);

    platform::os::Settings &settings_;
    platform::os::ProgramLogs &logs_;
    TVariaveisModulo &v_;
    bool adiarServidor_ = false;
    bool servidorAdiado_ = false;
    TVariaveisPrincipal &p_;
    LinhaComando linha_;
    ExibirErroFn exibirErro_;
    std::function<void(const std::string &)> definirModeloDANFCe_;
    dfe::DanfeNFe *danfeModelo_ = nullptr;
    int leiturasUnicas_ = 0;
    // The settings row read once: its till's number and its columns by name (none when it has no row).
    std::optional<std::pair<int, QHash<QString, QVariant>>> parametrosLidos_;
    // The row's record version the copy stands for (-1: none known), and whether this reading checked it.
    long long versaoParametros_ = -1;
    bool parametrosConferidos_ = false;
    std::optional<EmitenteNota> emitenteNota_;
};

// "update PARAMETROS set <atribuicoes> where COD_CAIXA = :CAIXA", and "and (<condicao>)" when one is
// given; `ligar` binds the values of both. Returns the rows written.
long long AtualizaParametrosDoCaixa(platform::db::Conexao &db, int caixa, const std::string &atribuicoes,
                                    const std::string &condicao,
                                    const std::function<void(platform::db::Query &)> &ligar);

// The till's NFC-e numbering moved past `numero`, a number a note now holds; never backwards, so a note
// written earlier with a higher number keeps it. Through the data module when one is given, so that its
// copy of the settings row follows the write; in the caller's transaction.
void AvancaNumeroNFCe(platform::db::Conexao &db, int caixa, int numero, Tfrmmodulo *modulo = nullptr);

} // namespace zv::app
