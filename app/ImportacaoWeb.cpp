#include "app/ImportacaoWeb.h"

#include "app/EsquemaLocal.h"
#include "app/Processos.h"
#include "app/Senha.h"
#include "fiscal/base/texto.h"
#include "platform/db/Query.h"
#include "platform/os/ArquivoEntregue.h"
#include "platform/os/Paths.h"

#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlreader.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <iterator>
#include <memory>
#include <optional>
#include <unistd.h>

namespace zv::app {

namespace fs = std::filesystem;
using platform::db::Conexao;
using platform::db::Query;
using platform::db::Transaction;

namespace {

bool nomeIgual(const xmlNode *no, const char *nome) {
    return no && no->type == XML_ELEMENT_NODE && xmlStrcmp(no->name, BAD_CAST nome) == 0;
}

const xmlNode *filhoElemento(const xmlNode *no, const char *nome) {
    if (!no)
        return nullptr;
    for (const xmlNode *f = no->children; f; f = f->next)
        if (nomeIgual(f, nome))
            return f;
    return nullptr;
}

std::vector<const xmlNode *> elementosFilhos(const xmlNode *no) {
    std::vector<const xmlNode *> r;
    if (no)
        for (const xmlNode *f = no->children; f; f = f->next)
            if (f->type == XML_ELEMENT_NODE)
                r.push_back(f);
    return r;
}

std::string textoNo(const xmlNode *no) {
    xmlChar *c = xmlNodeGetContent(no);
    if (!c)
        return {};
    std::string r(reinterpret_cast<const char *>(c));
    xmlFree(c);
    return r;
}

bool somenteDigitos(std::string_view t) {
    return !t.empty() && std::all_of(t.begin(), t.end(), [](unsigned char c) { return std::isdigit(c); });
}

// Text stored as empty text, never as NULL (Qt binds an empty string as NULL).
QVariant texto(const std::string &t) {
    return t.empty() ? QVariant(QString(QLatin1String(""))) : QVariant(QString::fromStdString(t));
}

// Characters, not bytes: the database counts the characters of a UTF-8 text.
size_t caracteres(const std::string &t) {
    return static_cast<size_t>(std::count_if(t.begin(), t.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// Stored timestamps carry no zone: the UTC wall time is written as it stands.
QVariant dataUtc(const QDateTime &utc) {
    return QVariant(QDateTime(utc.date(), utc.time()));
}

constexpr int kOpcoesXml = XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

[[noreturn]] void xmlInvalido() {
    const xmlError *e = xmlGetLastError();
    throw EImportacaoWeb("Arquivo XML inválido: " +
                         base::Aparar(e && e->message ? e->message : "erro de leitura"));
}

constexpr const char *kMascaraSenha = "******";
constexpr const char *kNivelSupervisor = "4";

bool nomeDeEntrega(const fs::path &caminho) {
    const std::string nome = caminho.filename().string();
    std::string ext = caminho.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return nome.rfind("RECV", 0) == 0 && ext == ".xml";
}

} // namespace

std::string SemCaracteresDeControle(const std::string &texto) {
    std::string r;
    r.reserve(texto.size());
    bool espaco = false;
    for (size_t i = 0; i < texto.size();) {
        const auto c = static_cast<unsigned char>(texto[i]);
        size_t n = 0;
        if (c == '\r' || c == '\n' || c == '\t' || c < 0x20 || c == 0x7F)
            n = 1;
        else if (c == 0xE2 && i + 2 < texto.size()) {
            const auto b1 = static_cast<unsigned char>(texto[i + 1]);
            const auto b2 = static_cast<unsigned char>(texto[i + 2]);
            if ((b1 == 0x80 && b2 >= 0xAA && b2 <= 0xAE) || (b1 == 0x81 && b2 >= 0xA6 && b2 <= 0xA9))
                n = 3;
        }
        // A run of them, with the blanks around it, is one blank.
        if (n) {
            if (r.empty() || r.back() != ' ')
                r += ' ';
            espaco = true;
            i += n;
            continue;
        }
        if (espaco && c == ' ') {
            ++i;
            continue;
        }
        espaco = false;
        r += texto[i++];
    }
    return r;
}

// Writes rows of one table found by one column: the statements are prepared once per section and run
// for every entry.
class TImportacaoWeb::Gravador {
public:
    // `colunas` are this code's own constant names; values come in the same order.
    Gravador(Conexao &c, std::string tabela, std::string busca, std::string chave,
             std::vector<std::string> colunas)
        : c_(c), tabela_(std::move(tabela)), busca_(std::move(busca)), chave_(std::move(chave)),
          colunas_(std::move(colunas)) {}

    // The primary key of the row whose search column equals the value, if any.
    std::optional<QVariant> localizar(const QVariant &valor) {
        if (!sel_)
            sel_.emplace(c_, "select " + chave_ + " from " + tabela_ + " where " + busca_ + " = :COD");
        sel_->bind(":COD", valor).exec();
        if (!sel_->next())
            return std::nullopt;
        QVariant k = sel_->value(0);
        while (sel_->next()) {
        }
        return k;
    }

    void atualizar(const QVariant &chave, const std::vector<QVariant> &valores) {
        if (!upd_) {
            std::string sql = "update " + tabela_ + " set ";
            for (size_t i = 0; i < colunas_.size(); ++i)
                sql += (i ? ", " : "") + colunas_[i] + " = :" + colunas_[i];
            upd_.emplace(c_, sql + " where " + chave_ + " = :CHAVE_");
        }
        for (size_t i = 0; i < colunas_.size(); ++i)
            upd_->bind((":" + colunas_[i]).c_str(), valores[i]);
        upd_->bind(":CHAVE_", chave).exec();
    }

    void inserir(const QVariant &chave, const std::vector<QVariant> &valores) {
        if (!ins_) {
            std::string cols = chave_, pars = ":CHAVE_";
            for (const auto &col : colunas_) {
                if (col == chave_)
                    continue;
                cols += ", " + col;
                pars += ", :" + col;
            }
            ins_.emplace(c_, "insert into " + tabela_ + " (" + cols + ") values (" + pars + ")");
        }
        for (size_t i = 0; i < colunas_.size(); ++i)
            if (colunas_[i] != chave_)
                ins_->bind((":" + colunas_[i]).c_str(), valores[i]);
        ins_->bind(":CHAVE_", chave).exec();
    }

    // Qt's Firebird driver ties a prepared statement to the transaction it was prepared in: the
    // statements are dropped before each commit and prepared again for the next entry.
    void liberar() {
        sel_.reset();
        upd_.reset();
        ins_.reset();
        del_.reset();
        extras_.clear();
    }

    // A further statement of the section (a counter, a stored value), prepared once like the others.
    Query &consulta(const std::string &sql) {
        for (auto &[texto, q] : extras_)
            if (texto == sql)
                return *q;
        extras_.emplace_back(sql, std::make_unique<Query>(c_, sql));
        return *extras_.back().second;
    }

    // The row found by the search value is updated, or a new one inserted with that key.
    void gravar(const QVariant &valor, const std::vector<QVariant> &valores) {
        if (const auto k = localizar(valor))
            atualizar(*k, valores);
        else
            inserir(valor, valores);
    }

    void excluir(const QVariant &chave) {
        if (!del_)
            del_.emplace(c_, "delete from " + tabela_ + " where " + chave_ + " = :CHAVE_");
        del_->bind(":CHAVE_", chave).exec();
    }

private:
    Conexao &c_;
    std::string tabela_, busca_, chave_;
    std::vector<std::string> colunas_;
    std::optional<Query> sel_, upd_, ins_, del_;
    std::vector<std::pair<std::string, std::unique_ptr<Query>>> extras_;
};

// The file read as a stream: the reader holds the entry being read and what it still needs, never the
// whole document, so a catalogue of any size takes the memory of one entry. Every pass reads the open
// file from its start.
class TImportacaoWeb::Leitor {
public:
    explicit Leitor(int fd) {
        xmlResetLastError();
        if (::lseek(fd, 0, SEEK_SET) != 0)
            throw EImportacaoWeb("Arquivo XML inválido: erro de leitura");
        r_ = xmlReaderForFd(fd, nullptr, nullptr, kOpcoesXml);
        if (!r_)
            xmlInvalido();
    }
    ~Leitor() { xmlFreeTextReader(r_); }
    Leitor(const Leitor &) = delete;
    Leitor &operator=(const Leitor &) = delete;

    // The next node in document order; false at the end of the document.
    bool ler() { return resultado(xmlTextReaderRead(r_)); }
    // The node after the current one and its whole subtree.
    bool pular() { return resultado(xmlTextReaderNext(r_)); }
    int profundidade() const { return xmlTextReaderDepth(r_); }
    bool elemento() const { return xmlTextReaderNodeType(r_) == XML_READER_TYPE_ELEMENT; }
    bool vazio() const { return xmlTextReaderIsEmptyElement(r_) == 1; }
    std::string nome() const {
        const xmlChar *n = xmlTextReaderConstName(r_);
        return n ? reinterpret_cast<const char *>(n) : "";
    }
    // The current element with its whole subtree, valid until the reader moves on.
    const xmlNode *expandir() {
        const xmlNode *n = xmlTextReaderExpand(r_);
        if (!n)
            xmlInvalido();
        return n;
    }

private:
    bool resultado(int r) {
        if (r < 0)
            xmlInvalido();
        return r == 1;
    }
    xmlTextReaderPtr r_ = nullptr;
};

struct TImportacaoWeb::Secao {
    const char *passo;
    const char *elemento;
    const char *tabela;
    const char *busca;
    std::vector<std::string> colunas;
    void (TImportacaoWeb::*entrada)(const xmlNode *, Gravador &);
};

std::string ValorFilhoXml(const _xmlNode *no, const std::string &chave, const std::string &padrao) {
    if (!no)
        return padrao;
    const xmlNode *filho = nullptr;
    if (somenteDigitos(chave)) {
        const auto filhos = elementosFilhos(no);
        const size_t i = std::stoul(chave);
        if (i < filhos.size())
            filho = filhos[i];
    } else {
        filho = filhoElemento(no, chave.c_str());
    }
    if (!filho)
        return padrao;
    std::string t = textoNo(filho);
    return t.empty() ? padrao : t;
}

double TextoXmlParaFloat(const std::string &entrada) {
    std::string t = base::Aparar(entrada);
    if (t.empty())
        return 0;
    std::replace(t.begin(), t.end(), '.', ',');
    // sign, digits, at most one decimal comma, optional exponent
    size_t i = 0;
    if (t[i] == '+' || t[i] == '-')
        ++i;
    size_t digitos = 0;
    std::string normal = t.substr(0, i);
    for (; i < t.size() && std::isdigit(static_cast<unsigned char>(t[i])); ++i, ++digitos)
        normal += t[i];
    if (i < t.size() && t[i] == ',') {
        normal += '.';
        for (++i; i < t.size() && std::isdigit(static_cast<unsigned char>(t[i])); ++i, ++digitos)
            normal += t[i];
    }
    if (digitos > 0 && i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        normal += 'e';
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-'))
            normal += t[i++];
        size_t exp = 0;
        for (; i < t.size() && std::isdigit(static_cast<unsigned char>(t[i])); ++i, ++exp)
            normal += t[i];
        if (exp == 0)
            digitos = 0;
    }
    if (digitos == 0 || i != t.size())
        throw EImportacaoWeb("'" + entrada + "' não é um valor numérico válido");
    return std::strtod(normal.c_str(), nullptr);
}

long long TextoXmlParaInteiro(const std::string &entrada) {
    const std::string t = base::Aparar(entrada);
    const std::string_view d =
        (!t.empty() && (t[0] == '-' || t[0] == '+')) ? std::string_view(t).substr(1) : t;
    if (!somenteDigitos(d) || d.size() > 18)
        throw EImportacaoWeb("'" + entrada + "' não é um número inteiro válido");
    return std::stoll(t);
}

bool TextoXmlParaBooleano(const std::string &entrada) {
    std::string t = base::Aparar(entrada);
    std::string baixo = t;
    std::transform(baixo.begin(), baixo.end(), baixo.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    if (baixo == "true")
        return true;
    if (baixo == "false")
        return false;
    if (!t.empty()) {
        try {
            return TextoXmlParaFloat(t) != 0;
        } catch (const EImportacaoWeb &) {
        }
    }
    throw EImportacaoWeb("'" + entrada + "' não é um valor lógico válido");
}

QDateTime TextoXmlParaDataHora(const std::string &entrada) {
    const QDateTime d =
        QDateTime::fromString(QString::fromStdString(base::Aparar(entrada)), Qt::ISODateWithMs);
    if (!d.isValid())
        throw EImportacaoWeb("'" + entrada + "' não é uma data e hora válida");
    return d.toUTC();
}

TImportacaoWeb::TImportacaoWeb(Conexao &conexao, platform::os::ProgramLogs &logs, std::string pastaPrograma)
    : conexao_(conexao), logs_(logs), pasta_(std::move(pastaPrograma)) {}

bool TImportacaoWeb::tmrWebTimer() {
    if (IniciarWebsync)
        verificarWebsync();
    std::string arquivo;
    try {
        afastarArquivosEspeciais();
        arquivo = ProximoArquivo();
        ultimoErroPesquisa_.clear();
    } catch (const std::exception &e) {
        // The same failure at every tick is logged once.
        const std::string msg = e.what();
        if (msg != ultimoErroPesquisa_)
            logs_.Log("Erro ao pesquisar arquivos do WEB: " + msg);
        ultimoErroPesquisa_ = msg;
        return true;
    }
    if (!arquivo.empty())
        ImportarArquivo(arquivo);
    return true;
}

std::string TImportacaoWeb::ProximoArquivo() const {
    const fs::path pasta = platform::os::JuntarCaminho(pasta_, kPastaRecebidos);
    std::error_code ec;
    if (!fs::is_directory(pasta, ec))
        return {};
    std::vector<std::string> nomes;
    for (const auto &e : fs::directory_iterator(pasta)) {
        // The entry itself, not what a link points at.
        if (!fs::is_regular_file(e.symlink_status(ec)))
            continue;
        if (nomeDeEntrega(e.path()) && !ignorados_.count(e.path().string()))
            nomes.push_back(e.path().string());
    }
    if (nomes.empty())
        return {};
    return *std::min_element(nomes.begin(), nomes.end());
}

void TImportacaoWeb::afastarArquivosEspeciais() {
    const fs::path pasta = platform::os::JuntarCaminho(pasta_, kPastaRecebidos);
    std::error_code ec;
    if (!fs::is_directory(pasta, ec))
        return;
    std::vector<std::string> especiais;
    for (const auto &e : fs::directory_iterator(pasta, ec))
        if (nomeDeEntrega(e.path()) && !fs::is_regular_file(e.symlink_status(ec)) &&
            !ignorados_.count(e.path().string()))
            especiais.push_back(e.path().string());
    for (const auto &arquivo : especiais)
        afastar(arquivo);
}

bool TImportacaoWeb::afastar(const std::string &arquivo) {
    std::error_code ec;
    const auto st = fs::symlink_status(arquivo, ec);
    if (fs::is_regular_file(st))
        return false;
    const char *tipo = fs::is_symlink(st)     ? "um link"
                       : fs::is_directory(st) ? "uma pasta"
                       : fs::is_fifo(st)      ? "um pipe"
                                              : "um dispositivo ou arquivo especial";
    logs_.Log("Arquivo do WEB ignorado: " + fs::path(arquivo).filename().string() + " é " + tipo +
              ", não um arquivo comum; movido para " + kPastaErros);
    moverParaErros(arquivo);
    // Whatever the move did, the entry is never read.
    ignorados_.insert(arquivo);
    return true;
}

bool TImportacaoWeb::ImportarArquivo(const std::string &arquivo) {
    if (afastar(arquivo))
        return false;
    passo_.clear();
    registro_.clear();
    arquivo_ = fs::path(arquivo).filename().string();
    try {
        importarDocumento(arquivo);
    } catch (const std::exception &e) {
        desfazerEntrada();
        logarFalha(e.what());
        moverParaErros(arquivo);
        return false;
    }
    std::error_code ec;
    if (!fs::remove(arquivo, ec) && fs::exists(arquivo)) {
        logs_.Log("Erro ao excluir o arquivo importado do WEB: " + arquivo + ". " + ec.message());
        ignorados_.insert(arquivo);
    }
    return true;
}

void TImportacaoWeb::logarFalha(const std::string &mensagem) {
    // Each line names its file first, so a line cut at the log's bound still tells where it came from.
    const std::string origem = "[" + arquivo_ + "] ";
    logs_.Log(origem + "Erro ao receber dados do WEB modulo: " + mensagem + ". Passo: " + passo_ +
              ". Registro: ");
    for (const auto &c : registro_)
        logs_.Log(origem + "Campo: " + c.coluna + ". Valor: " + c.texto);
}

void TImportacaoWeb::moverParaErros(const std::string &arquivo) {
    const std::string pastaErros = platform::os::JuntarCaminho(pasta_, kPastaErros);
    const fs::path origem(arquivo);
    try {
        if (!platform::os::CriarPasta(pastaErros))
            throw EImportacaoWeb("não foi possível criar a pasta " + pastaErros);
        fs::path destino = fs::path(pastaErros) / origem.filename();
        // An earlier failed file of the same name is kept; this one gets a numbered name beside it.
        for (int n = 1; fs::exists(destino); ++n)
            destino = fs::path(pastaErros) /
                      (origem.stem().string() + "_" + std::to_string(n) + origem.extension().string());
        fs::rename(origem, destino);
    } catch (const std::exception &e) {
        logs_.Log("Erro ao mover o arquivo " + arquivo + " para " + pastaErros + ": " + e.what());
        ignorados_.insert(arquivo);
    }
}

void TImportacaoWeb::verificarWebsync() {
    if (!Processos)
        return;
    const std::string programa = platform::os::JuntarCaminho(pasta_, kWebsync);
    // The copy this program started is known by its id: a script's process shows its interpreter as
    // the executable, so a search by name alone would start another copy at every tick.
    if (access(programa.c_str(), X_OK) != 0 || Processos->EmExecucao(programa) ||
        ProcessoEmExecucao(programa))
        return;
    if (!Processos->Iniciar(programa))
        logs_.Log("Não foi possível iniciar " + programa);
}

void TImportacaoWeb::assegurarIndiceCodBarra() {
    if (indiceConferido_)
        return;
    indiceConferido_ = true;
    // Products are found by barcode: without an index every entry of a catalogue reads the whole
    // table.
    try {
        if (conexao_.dialeto() == platform::db::Dialeto::Firebird) {
            Query q(conexao_, "select count(*) from rdb$index_segments s join rdb$indices i on "
                              "i.rdb$index_name = s.rdb$index_name where i.rdb$relation_name = 'ESTOQUE' "
                              "and s.rdb$field_name = 'COD_BARRA' and s.rdb$field_position = 0");
            q.exec();
            if (q.next() && q.value(0).toLongLong() == 0)
                conexao_.ExecutarDefinicao("CREATE INDEX IX_ESTOQUE_COD_BARRA ON ESTOQUE (COD_BARRA)");
        } else if (conexao_.dialeto() == platform::db::Dialeto::SqlServer) {
            conexao_.Executar("IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name = 'IX_ESTOQUE_COD_BARRA') "
                              "CREATE INDEX IX_ESTOQUE_COD_BARRA ON ESTOQUE (COD_BARRA)");
        }
    } catch (const std::exception &e) {
        logs_.Log(std::string("Erro ao criar o índice de códigos de barras do estoque: ") + e.what());
    }
}

void TImportacaoWeb::importarDocumento(const std::string &arquivo) {
    // The sections in the order the file is taken; the issuer, a single element, comes last.
    static const Secao secoes[] = {
        {"LeituraProdutos",
         "produtos",
         "ESTOQUE",
         "COD_BARRA",
         {"COD_BARRA",    "NOME",     "PRECO_VENDA", "UNIDADE",  "NCM",      "CFOP",    "CSOSN",
          "CEST",         "CST",      "ALIQUOTA",    "ESTOQUE",  "IAT",      "IPPT",    "ST",
          "ALIQNACIONAL", "SITUACAO", "FCP_PERCENT", "SEM_GTIN", "IMP_ALVO", "PRED_BC", "EX"},
         &TImportacaoWeb::LeituraProduto},
        {"LeituraPromocoes",
         "promocoes",
         "PROMOCAO",
         "CODIGO",
         {"CODIGO", "DESCRICAO", "TIPO", "TIPO_ENTRADA", "ENTRADA", "TIPO_DESC", "DESCONTO", "ATIVO",
          "DATA_INICIO", "DATA_FIM", "QT_ENTRADA"},
         &TImportacaoWeb::LeituraPromocao},
        {"LeituraClientes",
         "clientes",
         "CLIENTE",
         "CODIGO",
         {"CODIGO", "NOME", "CPF", "CEP", "ENDERECO", "END_NUM", "COMPLEMENTO", "UF", "CIDADE", "BAIRRO",
          "EX"},
         &TImportacaoWeb::LeituraCliente},
        {"LeituraFuncionarios",
         "funcionarios",
         "ADM",
         "CODIGO",
         {"CODIGO", "INFO1", "INFO4", "INFO2", "SENHA_MD5", "INFO3", "SITUACAO"},
         &TImportacaoWeb::LeituraFuncionario},
        {"LeituraFormas",
         "formas",
         "FORMAS",
         "CODIGO",
         {"CODIGO", "TIPO", "FORMA_PGTO"},
         &TImportacaoWeb::LeituraForma},
    };

    constexpr size_t kSecoes = std::size(secoes);
    // The element the pass looks for at each step: the sections in the order above, then the issuer.
    const auto elemento = [](size_t passo) { return passo < kSecoes ? secoes[passo].elemento : "emitente"; };

    assegurarIndiceCodBarra();
    platform::os::ArquivoEntregue arquivoAberto(arquivo);
    if (!arquivoAberto.Aberto())
        throw EImportacaoWeb(std::string("o arquivo é ") +
                             platform::os::DescricaoEntrada(arquivoAberto.Tipo()) + ", não um arquivo comum");
    const int fd = arquivoAberto.Descritor();

    // The whole file is read once before anything is written, so a broken file imports nothing; this
    // pass notes the root and which sections the file has.
    std::string raiz;
    std::set<std::string> presentes;
    {
        Leitor l(fd);
        long long nos = 0;
        for (bool ok = l.ler(); ok; ok = l.ler()) {
            // Nothing is committed during this pass: the window breathes every so many nodes instead.
            if (++nos % kNosEntrePausas == 0 && AoGravarLote)
                AoGravarLote();
            if (!l.elemento() || l.profundidade() > 1)
                continue;
            const std::string nome = l.nome();
            if (l.profundidade() == 0)
                raiz = nome;
            else
                for (size_t i = 0; i <= kSecoes; ++i)
                    if (nome == elemento(i))
                        presentes.insert(nome);
        }
    }
    if (raiz.empty())
        throw EImportacaoWeb("Arquivo XML inválido: Document is empty");
    if (raiz != "sync")
        throw EImportacaoWeb("Elemento \"sync\" não encontrado no arquivo");

    // Each section is taken from the first element of its name, in the order above whatever the file's
    // order; the issuer comes last. A file in that order (as the back office writes it) is read in one
    // more pass; a section out of place costs a pass of its own.
    size_t proxima = 0;
    const auto conferirPresenca = [&] {
        passo_ = proxima < kSecoes ? secoes[proxima].passo : "LeituraEmitente";
        if (!presentes.count(elemento(proxima)))
            throw EImportacaoWeb(std::string("Seção \"") + elemento(proxima) +
                                 "\" não encontrada no arquivo");
    };
    conferirPresenca();
    while (proxima <= kSecoes) {
        Leitor l(fd);
        std::set<std::string> vistas;
        const size_t inicio = proxima;
        for (bool ok = l.ler(); ok && proxima <= kSecoes;) {
            if (!l.elemento() || l.profundidade() != 1) {
                ok = l.ler();
                continue;
            }
            const std::string nome = l.nome();
            if (nome == elemento(proxima) && vistas.insert(nome).second) {
                if (proxima < kSecoes)
                    lerSecao(l, secoes[proxima]);
                else
                    LeituraEmitente(l.expandir());
                if (++proxima <= kSecoes)
                    conferirPresenca();
            } else if (presentes.count(nome)) {
                vistas.insert(nome);
            }
            ok = l.pular();
        }
        // A file changed under the reader could otherwise be read forever.
        if (proxima == inicio)
            throw EImportacaoWeb("Arquivo XML inválido: o arquivo mudou durante a leitura");
    }
}

void TImportacaoWeb::lerSecao(Leitor &l, const Secao &secao) {
    Gravador g(conexao_, secao.tabela, secao.busca, "CODIGO", secao.colunas);
    entrada_ = 0;
    // The entries are the section's child elements; each is read whole, then let go.
    for (bool ok = !l.vazio() && l.ler(); ok && l.profundidade() > 1; ok = l.pular()) {
        if (!l.elemento())
            continue;
        const xmlNode *e = l.expandir();
        ++entrada_;
        try {
            (this->*secao.entrada)(e, g);
        } catch (const EEntradaRecusada &recusa) {
            if (entradaAberta_)
                Query(conexao_, SqlDesfazEntrada(conexao_.dialeto())).exec();
            entradaAberta_ = false;
            logs_.Log("Entrada recusada do WEB modulo: arquivo " + arquivo_ + ", passo " + passo_ +
                      ", entrada " + std::to_string(entrada_) + ": " + recusa.what());
            continue;
        }
        if (concluirEntrada()) {
            g.liberar();
            gravarLote();
        }
    }
    g.liberar();
    gravarLote();
    registro_.clear();
}

const char *TImportacaoWeb::SqlInicioEntrada(platform::db::Dialeto dialeto) {
    return dialeto == platform::db::Dialeto::SqlServer ? "SAVE TRANSACTION ZV_ENTRADA"
                                                       : "SAVEPOINT ZV_ENTRADA";
}

const char *TImportacaoWeb::SqlDesfazEntrada(platform::db::Dialeto dialeto) {
    return dialeto == platform::db::Dialeto::SqlServer ? "ROLLBACK TRANSACTION ZV_ENTRADA"
                                                       : "ROLLBACK TO SAVEPOINT ZV_ENTRADA";
}

void TImportacaoWeb::iniciarEntrada(bool pontoDeSalvamento) {
    if (!lote_)
        lote_.emplace(conexao_);
    if (!pontoDeSalvamento) {
        entradaAberta_ = false;
        return;
    }
    // Prepared once per batch (the driver ties a statement to its transaction), not once per entry.
    if (!inicioEntrada_)
        inicioEntrada_.emplace(conexao_, SqlInicioEntrada(conexao_.dialeto()));
    inicioEntrada_->exec();
    entradaAberta_ = true;
}

bool TImportacaoWeb::concluirEntrada() {
    entradaAberta_ = false;
    return ++entradasNoLote_ >= kEntradasPorLote;
}

void TImportacaoWeb::gravarLote() {
    inicioEntrada_.reset();
    if (lote_) {
        gravarContador();
        lote_->commit();
    }
    lote_.reset();
    proximoProduto_.reset();
    entradasNoLote_ = 0;
    if (AoGravarLote)
        AoGravarLote();
}

void TImportacaoWeb::desfazerEntrada() {
    inicioEntrada_.reset();
    if (!lote_)
        return;
    try {
        // Only the failing entry is undone; the entries before it are kept.
        if (entradaAberta_)
            Query(conexao_, SqlDesfazEntrada(conexao_.dialeto())).exec();
        gravarContador();
        lote_->commit();
    } catch (const std::exception &e) {
        logs_.Log(std::string("Erro ao gravar os registros anteriores ao erro do WEB: ") + e.what());
    }
    lote_.reset();
    proximoProduto_.reset();
    contadorAlterado_ = false;
    entradaAberta_ = false;
    entradasNoLote_ = 0;
}

const std::string &TImportacaoWeb::valor(const char *coluna) const {
    for (const auto &c : registro_)
        if (c.coluna == coluna)
            return c.texto;
    static const std::string vazio;
    return vazio;
}

void TImportacaoWeb::conferirTamanhos(const char *tabela) const {
    const TabelaEsquema *t = TabelaLocal(tabela);
    if (!t)
        return;
    for (const auto &c : registro_) {
        const ColunaEsquema *col = t->coluna(c.coluna);
        if (col && col->tipo == TipoColuna::Texto && col->tamanho > 0 &&
            caracteres(c.texto) > static_cast<size_t>(col->tamanho))
            throw EImportacaoWeb("O valor \"" + c.texto + "\" do campo " + c.coluna +
                                 " excede o tamanho de " + std::to_string(col->tamanho) + " caracteres");
    }
}

template <typename T>
T TImportacaoWeb::conferirFaixa(const char *tabela, const char *coluna, T numero) const {
    const TabelaEsquema *t = TabelaLocal(tabela);
    const ColunaEsquema *col = t ? t->coluna(coluna) : nullptr;
    const double v = static_cast<double>(numero);
    bool cabe = std::isfinite(v) && v >= 0;
    if (cabe && col) {
        if (col->tipo == TipoColuna::Inteiro)
            cabe = v <= 2147483647.0;
        else if (col->tipo == TipoColuna::Numerico && col->tamanho > col->escala)
            cabe = v < std::pow(10.0, col->tamanho - col->escala);
    }
    if (!cabe) {
        // The value as the file wrote it.
        std::string texto = valor(coluna);
        if (texto.empty())
            texto = std::to_string(numero);
        throw EEntradaRecusada("campo " + std::string(coluna) + ": o valor " + texto +
                               (v < 0 ? " é negativo" : " está fora da faixa do campo"));
    }
    return numero;
}

void TImportacaoWeb::limparTextos() {
    for (auto &c : registro_)
        if (c.coluna != "INFO2")
            c.texto = SemCaracteresDeControle(c.texto);
}

void TImportacaoWeb::LeituraProduto(const _xmlNode *e, Gravador &g) {
    const xmlNode *p = filhoElemento(e, "produto");
    const std::string movimentacao = ValorFilhoXml(e, "movimentacao", "1");
    registro_ = {
        {"COD_BARRA", ValorFilhoXml(p, "codbarra", "")},
        {"NOME", ValorFilhoXml(p, "nome", "SEM NOME")},
        {"PRECO_VENDA", ValorFilhoXml(p, "preco_venda", "0")},
        {"UNIDADE", ValorFilhoXml(p, "unidade", "UN")},
        {"NCM", ValorFilhoXml(p, "ncm", "")},
        {"CFOP", ValorFilhoXml(p, "cfop", "5102")},
        {"CSOSN", ValorFilhoXml(p, "csosn", "102")},
        {"CEST", ValorFilhoXml(p, "cest", "")},
        {"CST", ValorFilhoXml(p, "cst", "040")},
        {"ALIQUOTA", ValorFilhoXml(p, "aliquota", "0")},
        {"ESTOQUE", ValorFilhoXml(e, "quantidade", "0")},
    };
    limparTextos();
    const std::string &barra = valor("COD_BARRA");
    // The barcode is the product's key here: without one the entry would match any product
    // lacking a barcode.
    if (base::Aparar(barra).empty())
        throw EImportacaoWeb("Produto sem código de barras");
    conferirTamanhos("ESTOQUE");
    const double preco = conferirFaixa("ESTOQUE", "PRECO_VENDA", TextoXmlParaFloat(valor("PRECO_VENDA")));
    const double aliquota = conferirFaixa("ESTOQUE", "ALIQUOTA", TextoXmlParaFloat(valor("ALIQUOTA")));
    const double quantidade = conferirFaixa("ESTOQUE", "ESTOQUE", TextoXmlParaFloat(valor("ESTOQUE")));

    // A product entry writes one row with one statement (the counter is written with the batch), and
    // the database undoes a failing statement whole: it needs no save point of its own.
    iniciarEntrada(false);
    const auto codigo = g.localizar(texto(barra));
    if (movimentacao == "2") {
        if (codigo)
            g.excluir(*codigo);
        return;
    }
    const std::vector<QVariant> valores = {texto(barra),
                                           texto(valor("NOME")),
                                           preco,
                                           texto(valor("UNIDADE")),
                                           texto(valor("NCM")),
                                           texto(valor("CFOP")),
                                           texto(valor("CSOSN")),
                                           texto(valor("CEST")),
                                           texto(valor("CST")),
                                           aliquota,
                                           quantidade,
                                           texto("1"),
                                           texto("1"),
                                           texto("0"),
                                           0.0,
                                           0,
                                           0.0,
                                           0,
                                           0,
                                           0.0,
                                           0};
    if (codigo) {
        g.atualizar(*codigo, valores);
        return;
    }
    // The counter is read once per batch and written back once, before the batch (or the entries
    // kept before a failing one) is committed: updating its row for every product, each time under a
    // new save point, cost more than the insert itself.
    if (!proximoProduto_) {
        Query &seq = g.consulta("select numero, produto from sequencia");
        seq.exec();
        if (!seq.next())
            throw EImportacaoWeb("Tabela SEQUENCIA sem registro: não há código para o produto novo");
        numeroSequencia_ = seq.value(0);
        proximoProduto_ = seq.inteiro("PRODUTO");
        while (seq.next()) {
        }
    }
    const long long novo = *proximoProduto_;
    registro_.insert(registro_.begin(), Campo{"CODIGO", std::to_string(novo)});
    g.inserir(QString::number(novo), valores);
    proximoProduto_ = novo + 1;
    contadorAlterado_ = true;
}

void TImportacaoWeb::gravarContador() {
    if (contadorAlterado_ && proximoProduto_)
        Query(conexao_, "update sequencia set produto = :PROXIMO where numero = :NUMERO")
            .bind(":PROXIMO", *proximoProduto_)
            .bind(":NUMERO", numeroSequencia_)
            .exec();
    contadorAlterado_ = false;
}

void TImportacaoWeb::LeituraPromocao(const _xmlNode *e, Gravador &g) {
    registro_ = {
        {"CODIGO", ValorFilhoXml(e, "id", "")},
        {"DESCRICAO", ValorFilhoXml(e, "descricao", "")},
        {"TIPO", ValorFilhoXml(e, "tipo", "")},
        {"TIPO_ENTRADA", ValorFilhoXml(e, "tipo_entrada", "")},
        {"ENTRADA", ValorFilhoXml(e, "entrada", "")},
        {"TIPO_DESC", ValorFilhoXml(e, "tipo_desconto", "")},
        {"DESCONTO", ValorFilhoXml(e, "desconto", "")},
        {"ATIVO", "1"},
        {"DATA_INICIO", ValorFilhoXml(e, "data_inicio", "")},
        {"DATA_FIM", ValorFilhoXml(e, "data_fim", "")},
        // A promotion counts its trigger in units of this quantity; a file without it means one unit
        // (the sale divides by it).
        {"QT_ENTRADA", ValorFilhoXml(e, "qt_entrada", "1")},
    };
    limparTextos();
    const std::string codigo =
        std::to_string(conferirFaixa("PROMOCAO", "CODIGO", TextoXmlParaInteiro(valor("CODIGO"))));
    const long long tipo = conferirFaixa("PROMOCAO", "TIPO", TextoXmlParaInteiro(valor("TIPO")));
    const long long tipoEntrada =
        conferirFaixa("PROMOCAO", "TIPO_ENTRADA", TextoXmlParaInteiro(valor("TIPO_ENTRADA")));
    const long long tipoDesc =
        conferirFaixa("PROMOCAO", "TIPO_DESC", TextoXmlParaInteiro(valor("TIPO_DESC")));
    const double desconto = conferirFaixa("PROMOCAO", "DESCONTO", TextoXmlParaFloat(valor("DESCONTO")));
    const double qtEntrada = conferirFaixa("PROMOCAO", "QT_ENTRADA", TextoXmlParaFloat(valor("QT_ENTRADA")));
    const bool indeterminada = TextoXmlParaBooleano(ValorFilhoXml(e, "data_indeterminada", ""));
    if (indeterminada || valor("DATA_INICIO").empty() || valor("DATA_FIM").empty()) {
        for (auto &c : registro_) {
            if (c.coluna == "DATA_INICIO")
                c.texto = "1999-01-01T00:00:00-02:00";
            if (c.coluna == "DATA_FIM")
                c.texto = "2999-01-01T00:00:00-02:00";
        }
    }
    const QDateTime inicio = TextoXmlParaDataHora(valor("DATA_INICIO"));
    const QDateTime fim = TextoXmlParaDataHora(valor("DATA_FIM"));
    for (auto &c : registro_)
        if (c.coluna == "CODIGO")
            c.texto = codigo;
    conferirTamanhos("PROMOCAO");

    iniciarEntrada();
    const std::vector<QVariant> valores = {texto(codigo),
                                           texto(valor("DESCRICAO")),
                                           tipo,
                                           tipoEntrada,
                                           texto(valor("ENTRADA")),
                                           tipoDesc,
                                           desconto,
                                           1,
                                           dataUtc(inicio),
                                           dataUtc(fim),
                                           qtEntrada};
    g.gravar(texto(codigo), valores);
}

void TImportacaoWeb::LeituraCliente(const _xmlNode *e, Gravador &g) {
    registro_ = {
        {"CODIGO", ValorFilhoXml(e, "codigo", "")},
        {"NOME", ValorFilhoXml(e, "razao_social_nome", "")},
        {"CPF", ValorFilhoXml(e, "cpf_cnpj", "")},
        {"CEP", ValorFilhoXml(e, "cep", "")},
        {"ENDERECO", ValorFilhoXml(e, "endereco", "")},
        {"END_NUM", ValorFilhoXml(e, "numero", "")},
        {"COMPLEMENTO", ValorFilhoXml(e, "complemento", "")},
        {"UF", ValorFilhoXml(e, "uf", "")},
        {"CIDADE", ValorFilhoXml(e, "cidade", "RIO DE JANEIRO")},
        {"BAIRRO", ValorFilhoXml(e, "bairro", "")},
        {"EX", "0"},
    };
    limparTextos();
    const long long codigo = conferirFaixa("CLIENTE", "CODIGO", TextoXmlParaInteiro(valor("CODIGO")));
    if (codigo >= kPrimeiroCodigoClienteCaixa)
        throw EEntradaRecusada("campo CODIGO: o valor " + valor("CODIGO") +
                               " pertence aos clientes cadastrados no caixa");
    conferirTamanhos("CLIENTE");

    iniciarEntrada();
    std::vector<QVariant> valores = {codigo};
    for (size_t i = 1; i + 1 < registro_.size(); ++i)
        valores.push_back(texto(registro_[i].texto));
    valores.push_back(0);
    g.gravar(codigo, valores);
}

void TImportacaoWeb::LeituraFuncionario(const _xmlNode *e, Gravador &g) {
    const std::string login = SemCaracteresDeControle(ValorFilhoXml(e, "funcionario_loginpdv", ""));
    const std::string senha = ValorFilhoXml(e, "funcionario_senhapdv", "");
    // The user's level where the back office sends one ("4" supervisor, any other an operator); a file
    // without it keeps the old rule, every imported user a supervisor.
    const std::string nivelEnviado = ValorFilhoXml(e, "funcionario_nivelpdv", "");
    // The password never reaches the log.
    registro_ = {
        {"CODIGO", ValorFilhoXml(e, "id", "")},
        {"INFO1", login},
        {"INFO4", login},
        {"INFO2", senha.empty() ? "" : kMascaraSenha},
        {"INFO3", nivelEnviado.empty() ? kNivelSupervisor : nivelEnviado},
        {"SITUACAO", "1"},
    };
    limparTextos();
    const long long codigo = conferirFaixa("ADM", "CODIGO", TextoXmlParaInteiro(valor("CODIGO")));
    const std::string nivel =
        std::to_string(conferirFaixa("ADM", "INFO3", TextoXmlParaInteiro(valor("INFO3"))));
    conferirTamanhos("ADM");

    iniciarEntrada();
    const auto k = g.localizar(codigo);
    // Users' passwords are stored as hashes; an unchanged password keeps its stored hash.
    std::string hash;
    if (k) {
        Query &senhaAtual = g.consulta("select info2 from adm where codigo = :COD");
        senhaAtual.bind(":COD", *k).exec();
        if (senhaAtual.next()) {
            const std::string atual = senhaAtual.texto("INFO2");
            if (SenhaConfere(atual, senha))
                hash = atual;
        }
        while (senhaAtual.next()) {
        }
    }
    if (hash.empty())
        hash = GerarHashSenha(senha);
    // The order module's supervisor file carries the MD5 form, which follows every password sent.
    const std::vector<QVariant> valores = {
        codigo, texto(login), texto(login), texto(hash), texto(Md5Hex(senha)), texto(nivel), 1};
    if (k)
        g.atualizar(*k, valores);
    else
        g.inserir(codigo, valores);
}

void TImportacaoWeb::LeituraForma(const _xmlNode *e, Gravador &g) {
    registro_ = {
        {"CODIGO", ValorFilhoXml(e, "id", "")},
        {"TIPO", ValorFilhoXml(e, "forma", "")},
        {"FORMA_PGTO", ValorFilhoXml(e, "finalizadora", "")},
    };
    limparTextos();
    const long long tipo = conferirFaixa("FORMAS", "TIPO", TextoXmlParaInteiro(valor("TIPO")) - 1);
    conferirTamanhos("FORMAS");
    const std::string codigo = valor("CODIGO");

    iniciarEntrada();
    const std::vector<QVariant> valores = {texto(codigo), tipo, texto(valor("FORMA_PGTO"))};
    g.gravar(texto(codigo), valores);
}

void TImportacaoWeb::LeituraEmitente(const _xmlNode *e) {
    const std::string id = ValorFilhoXml(e, "id", "");
    // "0" (and no id at all) means the back office sends no issuer.
    if (base::Aparar(id).empty() || id == "0")
        return;
    const std::string numero = ValorFilhoXml(e, "numero", "");
    registro_ = {
        {"CODIGO", id},
        {"CNPJ", ValorFilhoXml(e, "cnpj", "")},
        {"IE", ValorFilhoXml(e, "ie", "")},
        {"IM", ValorFilhoXml(e, "im", "")},
        {"FILIAL", ValorFilhoXml(e, "razao_social", "")},
        {"FANTASIA", ValorFilhoXml(e, "nome_fantasia", "")},
        {"CEP", ValorFilhoXml(e, "cep", "")},
        {"ENDERECO", ValorFilhoXml(e, "endereco", "")},
        {"COMPLEMENTO", ValorFilhoXml(e, "complemento", "")},
        {"UF", ValorFilhoXml(e, "uf", "")},
        {"CIDADE", ValorFilhoXml(e, "cidade", "")},
        {"BAIRRO", ValorFilhoXml(e, "bairro", "")},
        {"CRT", ValorFilhoXml(e, "crt", "")},
        {"NUMERO", numero},
        {"ENDERECO_NUMERO", numero},
        {"COD_MUNICIPIO_IBGE", "3304557"},
        {"COD_EMP", "1"},
        {"NFCE_SERIE", ValorFilhoXml(e, "nfce_serie", "")},
        {"NFCE_NUMERO", ValorFilhoXml(e, "nfce_numero", "")},
    };
    limparTextos();
    const long long serie =
        conferirFaixa("PARAMETROS", "NFCE_SERIE", TextoXmlParaInteiro(valor("NFCE_SERIE")));
    const long long proximo =
        conferirFaixa("PARAMETROS", "NFCE_NUMERO", TextoXmlParaInteiro(valor("NFCE_NUMERO")));
    conferirTamanhos("EMITENTE");

    Gravador g(conexao_, "EMITENTE", "CODIGO", "CODIGO",
               {"CODIGO", "CNPJ", "IE", "IM", "FILIAL", "FANTASIA", "CEP", "ENDERECO", "COMPLEMENTO", "UF",
                "CIDADE", "BAIRRO", "CRT", "NUMERO", "ENDERECO_NUMERO", "COD_MUNICIPIO_IBGE", "COD_EMP"});
    {
        Transaction t(conexao_);
        std::vector<QVariant> valores;
        for (size_t i = 0; i < 16; ++i)
            valores.push_back(texto(registro_[i].texto));
        valores.push_back(1);
        g.gravar(texto(id), valores);
        g.liberar();
        t.commit();
    }
    {
        // Within one series the NFC-e number never goes back: an older number from the back office
        // would make the till issue numbers it already used.
        Transaction t(conexao_);
        Query(conexao_, "update parametros set id_emitente = :EM, nfce_serie = :NS, "
                        "nfce_numero = case when nfce_serie = cast(:NS2 as integer) and "
                        "nfce_numero > cast(:NN2 as integer) then nfce_numero else cast(:NN as integer) end")
            .bind(":EM", texto(id))
            .bind(":NS", serie)
            .bind(":NS2", serie)
            .bind(":NN", proximo)
            .bind(":NN2", proximo)
            .exec();
        t.commit();
    }
    {
        Transaction t(conexao_);
        Query(conexao_, "delete from emitente where cnpj = :CP").bind(":CP", "99999999999999").exec();
        t.commit();
    }
    registro_.clear();
}

} // namespace zv::app
