#include "app/frmmodulo.h"

#include "app/AtualizadorEsquema.h"
#include "app/EmailAutomatico.h"
#include "app/EsquemaLocal.h"
#include "app/Senha.h"
#include "fiscal/base/conversores.h"
#include "fiscal/base/texto.h"
#include "platform/db/CamposLinha.h"
#include "platform/db/FabricaConexoes.h"
#include "platform/db/Query.h"
#include "platform/os/Paths.h"

#include <QSqlField>
#include <QSqlRecord>

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

namespace zv::app {

using platform::db::Conexao;
using platform::db::Dialeto;
using platform::db::EBancoDados;
using platform::db::Query;

namespace {

// The order in which payment forms are numbered in PARAMETROS.FORMAS_PGTO, with the FORMAS.TIPO of
// each kind and the kind code the till uses for it.
struct OrdemForma {
    std::vector<std::string> TVariaveisModulo::*lista;
    int tipoFormas;
    int formaTipo;
};
constexpr std::array<OrdemForma, 11> kOrdemFormas{{
    {&TVariaveisModulo::FormasDinheiro, 0, 0},
    {&TVariaveisModulo::FormasCheque, 1, 1},
    {&TVariaveisModulo::FormasCartaoCredito, 2, 2},
    {&TVariaveisModulo::FormasCartaoDebito, 3, 3},
    {&TVariaveisModulo::FormasConvenio, 9, 5},
    {&TVariaveisModulo::FormasCreditoLoja, 4, 4},
    {&TVariaveisModulo::FormasValeAlimentacao, 5, 6},
    {&TVariaveisModulo::FormasValeRefeicao, 6, 7},
    {&TVariaveisModulo::FormasValeCombustivel, 8, 8},
    {&TVariaveisModulo::FormasValePresente, 7, 9},
    {&TVariaveisModulo::FormasOutros, 10, 10},
}};

constexpr std::array<const char *, 5> kSufixosDanfe{"", " TM-T20", " 48mm", " EH", "[Reduzida]"};

std::string completaZeros(std::string texto, size_t tamanho) {
    while (texto.size() < tamanho)
        texto.insert(texto.begin(), '0');
    return texto;
}

bool identificadorSimples(const QString &nome) {
    if (nome.isEmpty())
        return false;
    for (QChar c : nome)
        if (!(c.isLetterOrNumber() || c == '_' || c == '$') || c.unicode() > 127)
            return false;
    return true;
}

} // namespace

Tfrmmodulo::Tfrmmodulo(platform::os::Settings &settings, platform::os::ProgramLogs &logs,
                       TVariaveisModulo &modulo, TVariaveisPrincipal &principal, LinhaComando linha,
                       ExibirErroFn exibirErro)
    : settings_(settings), logs_(logs), v_(modulo), p_(principal), linha_(linha),
      exibirErro_(std::move(exibirErro)) {
    criarFSCNFCe();
    criarFscSAT();
}

void Tfrmmodulo::criarFSCNFCe() {
    FSCNFCe = std::make_unique<dfe::TFscNFe>();
    auto &cfg = FSCNFCe->Configuracoes();
    auto &geral = cfg.Geral();
    // Certificates from the store of PKCS#12 files, requests through the libcurl engine, XML signed
    // with libxml2/xmlsec.
    geral.SetSSLCryptLib(dfe::cryWinCrypt);
    geral.SetSSLHttpLib(dfe::httpWinINet);
    geral.SetSSLXmlSignLib(dfe::xsLibXml2);
    geral.SetModeloDF(nfe::moNFCe);
    geral.SetFormatoAlerta(dfe::TGeralConf::kFormatoAlertaPadrao);
    cfg.Arquivos().SetSepararPorMes(true);
    auto &ws = cfg.WebServices();
    ws.AguardarConsultaRet = 0;
    ws.SetTentativas(2);
    ws.AjustaAguardaConsultaRet = true;
    ws.SetTimeOut(2000);
    ws.QuebradeLinha = "|";
    cfg.Certificados().VerificarValidade = false;
    cfg.RespTec().IdCSRT = 0;
}

namespace {

// The till's switches in PARAMETROS that 0 turns on.
struct Chave {
    const char *coluna;
    bool TVariaveisModulo::*membro;
};
constexpr Chave kChavesPorZero[] = {
    {"BLOCK_ESTQ_NEG", &TVariaveisModulo::BloqueiaEstoqueNegativo},
    {"FECHAMENTO_AGRUPARVENDEDOR", &TVariaveisModulo::FechamentoAgruparVendedor},
    {"EXIBE_ESTQ_VENDA", &TVariaveisModulo::ExibeEstoqueVenda},
    {"WEB", &TVariaveisModulo::WebAtivo},
    {"HAB_POSTO", &TVariaveisModulo::HabPosto},
    {"IMP_FECHAMENTO", &TVariaveisModulo::ImpFechamento},
    {"AUTORIZA_CAN_ITEM", &TVariaveisModulo::AutorizaCancItem},
    {"AUTORIZA_CAN_CUPOM", &TVariaveisModulo::AutorizaCancCupom},
    {"AUTORIZA_DESC_ACRES", &TVariaveisModulo::AutorizaDescAcres},
    {"AUTORIZA_FECHAMENTO", &TVariaveisModulo::AutorizaFechamento},
    {"CADASTRA_CHEQUE", &TVariaveisModulo::CadastraCheque},
    {"CADASTRA_CRED", &TVariaveisModulo::CadastraCred},
    {"HAB_LOGO", &TVariaveisModulo::HabLogo},
    {"MODULO_ATIVADO", &TVariaveisModulo::ModuloAtivo},
    {"HAB_TEF", &TVariaveisModulo::HabTEF}};

// The issuer's row and the store's settings row, column by column into the variables.
const platform::db::Campo<TVariaveisModulo> kCamposEmitente[] = {
    {"FILIAL", &TVariaveisModulo::EmitenteNome}, {"FANTASIA", &TVariaveisModulo::EmitenteFantasia},
    {"CEP", &TVariaveisModulo::EmitenteCEP},     {"TELEFONE", &TVariaveisModulo::EmitenteTelefone},
    {"CNPJ", &TVariaveisModulo::EmitenteCNPJ},   {"IE", &TVariaveisModulo::EmitenteIE},
    {"CNAE", &TVariaveisModulo::EmitenteCNAE},   {"IM", &TVariaveisModulo::EmitenteIM}};
const platform::db::Campo<TVariaveisModulo> kCamposLoja[] = {
    {"SENHA_DESCONTO", &TVariaveisModulo::SenhaDesconto},
    {"DESCONTO_MAXIMO", &TVariaveisModulo::DescontoMaximo},
    {"COMPROVANTE_CREDIARIO", &TVariaveisModulo::ComprovanteCrediario},
    {"COMPROVANTE_CREDIARIO_PRODUTO", &TVariaveisModulo::ComprovanteCrediarioProduto},
    {"TOTALIZADOR_NF_CREDIARIO", &TVariaveisModulo::TotalizadorCrediario},
    {"NOME_TOTALIZADOR_NF_CREDIARIO", &TVariaveisModulo::NomeTotalizadorCrediario},
    {"TOTALIZADOR_NF_RECEBIMENTO", &TVariaveisModulo::TotalizadorRecebimento},
    {"NOME_TOTALIZADOR_NF_RECEBIMENTO", &TVariaveisModulo::NomeTotalizadorRecebimento},
    {"TOTALIZADOR_SANGRIA", &TVariaveisModulo::TotalizadorSangria},
    {"TOTALIZADOR_SUPRIMENTO", &TVariaveisModulo::TotalizadorSuprimento}};

struct LeituraMensagem {
    const std::string *texto;
    size_t posicao = 0;
};

size_t lerMensagem(char *destino, size_t tamanho, size_t n, void *dados) {
    auto *l = static_cast<LeituraMensagem *>(dados);
    const size_t resta = l->texto->size() - l->posicao;
    const size_t k = std::min(resta, tamanho * n);
    std::memcpy(destino, l->texto->data() + l->posicao, k);
    l->posicao += k;
    return k;
}

// Failures before the message could be handed over: the server was not reached, not trusted or
// refused the account.
bool falhaDeConexao(CURLcode c) {
    switch (c) {
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_LOGIN_DENIED:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_AUTH_ERROR:
        return true;
    default:
        return false;
    }
}

} // namespace

std::string Tfrmmodulo::EnviarFEmail(const std::string &Titulo, const std::string &Corpo,
                                     const std::string &email, const std::string &Anexo) {
    const TContaEmail conta = TContaEmail::Ler(settings_);
    std::string destinatario = email.empty() ? v_.EmailDestinoFechamento : email;
    // An address typed at the till never carries a second SMTP command.
    std::erase_if(destinatario, [](char c) { return c == '\r' || c == '\n'; });
    std::string nomeAnexo, dadosAnexo;
    std::error_code erro;
    if (!Anexo.empty() && std::filesystem::is_regular_file(Anexo, erro)) {
        std::ifstream f(Anexo, std::ios::binary);
        dadosAnexo.assign(std::istreambuf_iterator<char>(f), {});
        nomeAnexo = std::filesystem::path(Anexo).filename().string();
    }
    const std::string mensagem =
        MontarMensagemEmail(conta, Titulo, Corpo, destinatario, nomeAnexo, dadosAnexo);

    CURL *curl = curl_easy_init();
    if (!curl) {
        logs_.Log("FEMAIL - Erro na conexão ou autenticação: biblioteca de rede indisponível");
        return "biblioteca de rede indisponível";
    }
    char erroCurl[CURL_ERROR_SIZE] = {};
    LeituraMensagem leitura{&mensagem};
    curl_slist *destinos = nullptr;
    if (!destinatario.empty())
        destinos = curl_slist_append(destinos, ("<" + destinatario + ">").c_str());
    const std::string url = "smtps://" + conta.Servidor + ":" + std::to_string(conta.Porta);
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "smtps");
    curl_easy_setopt(curl, CURLOPT_USERNAME, conta.Usuario.c_str());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, conta.Senha.c_str());
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    // An extra authority joins the system's: a bundle in memory replaces libcurl's store.
    std::string autoridades;
    if (!conta.ArquivoCAExtra.empty()) {
        for (const char *arquivo : {"/etc/ssl/certs/ca-certificates.crt", conta.ArquivoCAExtra.c_str()}) {
            std::ifstream f(arquivo, std::ios::binary);
            autoridades.append(std::istreambuf_iterator<char>(f), {});
            autoridades += "\n";
        }
        curl_blob blob{autoridades.data(), autoridades.size(), CURL_BLOB_NOCOPY};
        curl_easy_setopt(curl, CURLOPT_CAINFO_BLOB, &blob);
    }
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, ("<" + conta.Remetente + ">").c_str());
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, destinos);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, lerMensagem);
    curl_easy_setopt(curl, CURLOPT_READDATA, &leitura);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, 15000L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, 120000L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, erroCurl);

    CURLcode r = CURLE_OK;
    if (destinatario.empty()) {
        r = CURLE_SEND_ERROR;
        std::snprintf(erroCurl, sizeof erroCurl, "%s", "Nenhum destinatário informado");
    } else {
        r = curl_easy_perform(curl);
    }
    curl_slist_free_all(destinos);
    curl_easy_cleanup(curl);
    const std::string motivo = erroCurl[0] ? erroCurl : curl_easy_strerror(r);

    if (r != CURLE_OK && falhaDeConexao(r)) {
        logs_.Log("FEMAIL - Erro na conexão ou autenticação: " + motivo);
        return "Erro na conexão ou autenticação: " + motivo;
    }
    if (r == CURLE_OK) {
        logs_.Log("FEMAIL - Mensagem enviada com sucesso!");
        return {};
    }
    logs_.Log("FEMAIL - Erro ao enviar a mensagem: " + motivo);
    return "Erro ao enviar a mensagem: " + motivo;
}

std::string Tfrmmodulo::ModeloDANFCe() {
    return platform::os::JuntarCaminho(platform::os::PastaDoPrograma(), "Schemas/DANFeNFCe.fr3");
}

void Tfrmmodulo::LigarDANFCe(dfe::DanfeNFe *danfe, std::function<void(const std::string &)> definirModelo) {
    FSCNFCe->SetDANFE(danfe);
    danfeModelo_ = danfe;
    definirModeloDANFCe_ = danfe ? std::move(definirModelo) : nullptr;
}

void Tfrmmodulo::ConfigurarNFCe() {
    // This till's own row: the table holds one row per till. While the settings are read once (a sale's
    // confirmation) it is that copy, not a second read of the whole row.
    std::optional<Query> QConsulta;
    const QHash<QString, QVariant> *linha = nullptr;
    if (const auto lido = parametroLido("NFCE_UF", "PARAMETROS", "COD_CAIXA", v_.CodCaixa);
        lido && !parametrosLidos_->second.isEmpty()) {
        linha = &parametrosLidos_->second;
    } else {
        QConsulta.emplace(*Conexao_pdv, PrimeiraLinha("*", "PARAMETROS WHERE COD_CAIXA = :CAIXA"));
        QConsulta->bind(":CAIXA", v_.CodCaixa);
        QConsulta->exec();
        if (!QConsulta->next())
            throw EBancoDados("Parâmetros do caixa " + std::to_string(v_.CodCaixa) + " não encontrados.");
    }
    const auto valor = [&](const char *coluna) {
        return linha ? linha->value(QString::fromLatin1(coluna)) : QConsulta->value(coluna);
    };
    const auto texto = [&](const char *coluna) {
        const QVariant v = valor(coluna);
        return v.isNull() ? std::string() : v.toString().toStdString();
    };
    const auto inteiro = [&](const char *coluna) {
        const QVariant v = valor(coluna);
        return v.isNull() ? 0LL : v.toLongLong();
    };

    auto &cfg = FSCNFCe->Configuracoes();
    auto &geral = cfg.Geral();
    auto &arquivos = cfg.Arquivos();
    auto &ws = cfg.WebServices();
    bool ok = false;
    geral.AtualizarXMLCancelado = true;
    // A code without a pair gives normal emission (the converter's fallback).
    geral.FormaEmissao = base::TextoParaTipoEmissao(ok, std::to_string(inteiro("NFCE_FORMA_EMISSAO")));
    geral.Salvar = true;
    arquivos.SetPathSalvar(texto("NFCE_PATHSALVAR"));
    arquivos.SetPathSchemas(platform::os::JuntarCaminho(platform::os::PastaDoPrograma(), "Schemas"));
    geral.SetModeloDF(nfe::moNFCe);
    geral.VersaoDF = nfe::ve400;
    cfg.Certificados().SetNumeroSerie(texto("NFCE_NUMERO_SERIE_CERTIFICADO"));
    // The column holds the environment's position (0 production, 1 homologation); its layout code is
    // one more.
    ws.Ambiente = base::TextoParaTipoAmbiente(ok, std::to_string(inteiro("NFCE_AMBIENTE") + 1));
    ws.SetUF(texto("NFCE_UF"));
    ws.Visualizar = false;
    geral.ExibirErroSchema = true;
    arquivos.SetSepararPorMes(true);
    arquivos.PathNFe = texto("NFCE_PASTA_TRANSMITIDAS");
    arquivos.PathEvento = texto("NFCE_PASTA_CANCELADAS");
    arquivos.PathInu = texto("NFCE_PASTA_INUTILIZADAS");
    // Only while the report linked here is still the component's (a report unlinks itself when it goes).
    if (definirModeloDANFCe_ && danfeModelo_ && FSCNFCe->DANFE() == danfeModelo_)
        definirModeloDANFCe_(ModeloDANFCe());
    const std::string idToken = base::Aparar(texto("NFCE_ID_TOKEN"));
    if (!idToken.empty()) {
        geral.SetIdCSC(idToken);
        geral.SetCSC(base::Aparar(texto("NFCE_TOKEN")));
    }
}

Tfrmmodulo::~Tfrmmodulo() = default;

std::string Tfrmmodulo::PrimeiraLinha(const std::string &colunas, const std::string &resto) const {
    if (Conexao_pdv && Conexao_pdv->dialeto() == Dialeto::SqlServer)
        return "SELECT TOP 1 " + colunas + " FROM " + resto;
    return "SELECT FIRST 1 " + colunas + " FROM " + resto;
}

std::string Tfrmmodulo::SqlConfigLoja() const {
    // Typed parameter rows share the table: the store's row is the one without a parameter name.
    return PrimeiraLinha("*", "CONFIG WHERE PARNOM IS NULL ORDER BY CODIGO");
}

bool Tfrmmodulo::DataModuleCreate() {
    // The whole creation in one transaction of the local database (the repairs, the till's settings and
    // the reads after the other databases are reached): each one of the embedded database costs
    // synchronous page writes that the start-up waits for.
    std::optional<platform::db::TransacaoUnidade> unidade;
    // 1. Local database. Nothing further runs without it.
    try {
        abrirBancoLocal();
        unidade.emplace(*Conexao_pdv);
        // A settings table without its key (an older database, once) gets it by definitions of their own.
        if (!AtualizadorEsquema::ParametrosComChave(*Conexao_pdv)) {
            unidade->commit();
            unidade.reset();
            try {
                AtualizadorEsquema::ChavearParametros(*Conexao_pdv);
            } catch (const std::exception &) {
            }
            unidade.emplace(*Conexao_pdv);
        }
        repararParametros();
        repararUsuarios();
        v_.CodCaixa = RetornaCampoTabela("COD_CAIXA", "PARAMETROS").toInt();
        lerParametrosDoCaixa();
        v_.ServidorConectado = false;
    } catch (const std::exception &e) {
        erroBancoLocal(e.what());
        return false;
    }

    // 2. and 3. Back office and fuel database: a failure is logged and start-up goes on.
    conectarServidor();
    configurarPosto();

    // 4. to 10. Payment forms and store settings.
    try {
        carregarListasFormas();
        CarregaFormasPagamento();
        lerConfiguracaoLoja();
    } catch (const std::exception &e) {
        logs_.Log(std::string("Erro ao carregar as configurações da loja. ") + e.what());
    }
    // The repairs go with this commit: without it the local database cannot be trusted.
    try {
        unidade->commit();
    } catch (const std::exception &e) {
        erroBancoLocal(e.what());
        return false;
    }
    return true;
}

void Tfrmmodulo::erroBancoLocal(const std::string &erro) {
    exibirErro_("Não foi possível conectar ao banco de dados local!\n" + erro +
                    "\n O sistema será finalizado!",
                "Zorvana");
}

void Tfrmmodulo::abrirBancoLocal() {
    v_.BancoFirebird = linha_.firebird;
    // One handed over already open (the start-up's schema check) is kept.
    if (Conexao_pdv && Conexao_pdv->Aberta())
        return;
    platform::db::FabricaConexoes fabrica(settings_);
    Conexao_pdv = fabrica.AbrirLocal(linha_.firebird);
}

// The first settings row gets 1 in every NULL flag column: the integer columns (but the till's own state)
// and the text columns whose characters are flags. A flag never set thus reads "no" (0 is "yes" in this
// table). Other text columns (hosts, paths, footer) keep their NULL: a "1" there would be taken for a host or
// a path. An empty table gets a row of such ones, its other required texts empty.
void Tfrmmodulo::repararParametros() {
    auto &c = *Conexao_pdv;
    QSqlRecord registro;
    bool temLinha = false;
    {
        Query q(c, PrimeiraLinha("*", "PARAMETROS"));
        q.exec();
        registro = q.registro();
        temLinha = q.next();
        if (temLinha)
            registro = q.registro();
    }
    static constexpr std::string_view kTextosDeFlags[] = {"DESC_ACRES", "FORMAS_PGTO", "EMAIL_OP"};
    const TabelaEsquema *tabela = TabelaLocal("PARAMETROS");
    std::string colunas, valores, atribuicoes;
    for (int i = 0; i < registro.count(); ++i) {
        const QString nome = registro.fieldName(i).toUpper();
        if (!identificadorSimples(nome))
            continue;
        const std::string n = nome.toStdString();
        const ColunaEsquema *col = tabela ? tabela->coluna(n) : nullptr;
        const bool texto =
            col ? col->tipo == TipoColuna::Texto : registro.field(i).metaType().id() == QMetaType::QString;
        // A column of the till's own state (a claim on the back office) is no flag: a 1 there would be
        // a claim of document 1 that the next start gives back.
        if (col && col->estado())
            continue;
        const bool flag = !texto || std::find(std::begin(kTextosDeFlags), std::end(kTextosDeFlags), n) !=
                                        std::end(kTextosDeFlags);
        std::string valor = !texto ? "1" : flag ? "'1'" : "";
        if (temLinha) {
            if (!registro.isNull(i) || valor.empty())
                continue;
            atribuicoes += (atribuicoes.empty() ? "" : ", ") + n + " = " + valor;
        } else {
            if (valor.empty() && col && col->obrigatoria())
                valor = "''";
            if (valor.empty())
                continue;
            colunas += (colunas.empty() ? "" : ", ") + n;
            valores += (valores.empty() ? "" : ", ") + valor;
        }
    }
    if (!temLinha) {
        c.Executar(
            QString::fromStdString("INSERT INTO PARAMETROS (" + colunas + ") VALUES (" + valores + ")"));
        return;
    }
    if (atribuicoes.empty())
        return;
    // The same first row the SELECT returned: the table's own order, no condition.
    const std::string sql = c.dialeto() == Dialeto::SqlServer
                                ? "UPDATE TOP (1) PARAMETROS SET " + atribuicoes
                                : "UPDATE PARAMETROS SET " + atribuicoes + " ROWS 1";
    c.Executar(QString::fromStdString(sql));
}

void Tfrmmodulo::repararUsuarios() {
    auto &c = *Conexao_pdv;
    c.Executar("UPDATE ADM SET INFO4 = INFO1 WHERE INFO4 IS NULL");
    c.Executar("UPDATE ADM SET SITUACAO = 1 WHERE SITUACAO IS NULL");
    // Passwords that arrived in clear (older versions) are replaced by their hash once. The order
    // program's MD5 form is kept only for the supervisors (level 4) its supervisor file lists: for any
    // other user it would be one more copy of the password, and a weak one.
    std::vector<std::tuple<int, std::string, bool>> claras;
    {
        Query q(c, "SELECT CODIGO, INFO2, INFO3 FROM ADM WHERE INFO2 IS NOT NULL");
        q.exec();
        while (q.next())
            if (!SenhaEmHash(q.texto("INFO2")))
                claras.emplace_back(static_cast<int>(q.inteiro("CODIGO")), q.texto("INFO2"),
                                    q.texto("INFO3") == "4");
    }
    for (const auto &[codigo, senha, supervisor] : claras)
        Query(c, "UPDATE ADM SET INFO2 = :SENHA, SENHA_MD5 = :MD5 WHERE CODIGO = :CODIGO")
            .bind(":SENHA", GerarHashSenha(senha))
            .bind(":MD5", supervisor ? QVariant(QString::fromStdString(Md5Hex(senha))) : QVariant())
            .bind(":CODIGO", codigo)
            .exec();
    c.Executar(
        "UPDATE ADM SET SENHA_MD5 = NULL WHERE SENHA_MD5 IS NOT NULL AND (INFO3 IS NULL OR INFO3 <> '4')");
}

void Tfrmmodulo::lerParametrosDoCaixa() {
    // The till's row read once: a query per setting made up much of the start-up.
    QSqlRecord linha;
    {
        Query q(*Conexao_pdv, "SELECT * FROM PARAMETROS WHERE COD_CAIXA = :cod");
        q.bind(":cod", v_.CodCaixa).exec();
        if (q.next())
            linha = q.registro();
    }
    auto valor = [&](const char *coluna) {
        if (!ColunaLocalConhecida("PARAMETROS", coluna))
            throw EBancoDados(std::string("Nome de tabela ou coluna desconhecido: PARAMETROS.") + coluna);
        return linha.value(coluna);
    };
    auto inteiro = [&](const char *coluna) {
        const QVariant v = valor(coluna);
        return v.isNull() ? 0 : v.toInt();
    };
    auto texto = [&](const char *coluna) {
        const QVariant v = valor(coluna);
        return v.isNull() ? std::string() : v.toString().toStdString();
    };

    p_.iImpressora = inteiro("IMPRESSORA_TIPO");
    p_.iGaveta = inteiro("GAVETA_TIPO");
    v_.CaixaAutoLogin = inteiro("CAIXA_ALOGIN");
    v_.DanfeCopias = inteiro("DANFE_COPIAS");
    v_.IdentificaVendedor = inteiro("IDENTIFICA_VENDEDOR");
    v_.SolicitaIdCupom = inteiro("SOLICITA_ID_CUPOM");
    for (const Chave &c : kChavesPorZero)
        v_.*c.membro = inteiro(c.coluna) == 0;
    v_.DescAcres = texto("DESC_ACRES");
    const int tipoDanfe = inteiro("TIPODANFENFCE");
    v_.SufixoDanfe =
        tipoDanfe >= 0 && tipoDanfe < static_cast<int>(kSufixosDanfe.size()) ? kSufixosDanfe[tipoDanfe] : "";
    p_.hab_touch = inteiro("HAB_TOUCH") == 0;
    if (p_.iImpressora == 0)
        p_.TipoImpressora = TImpressora::SemImpressora;
    else if (p_.iImpressora == 1)
        p_.TipoImpressora = TImpressora::NaoFiscal;
    if (p_.iGaveta == 0)
        p_.GavetaImpressora = TGavetaImpressora::SemGaveta;
    else if (p_.iGaveta == 1)
        p_.GavetaImpressora = TGavetaImpressora::GavImpNaoFiscal;

    // The scale's settings; the scale component itself is set up with the fiscal components.
    v_.BalancaModelo = inteiro("BALANCA_MODELO");
    if (v_.BalancaModelo != 0) {
        v_.BalancaVelocidade = inteiro("BALANCA_VELOCIDADE");
        v_.BalancaPorta = texto("BALANCA_PORTA");
        v_.BalancaTimeout = inteiro("BALANCA_TIMEOUT");
    }
    // The heaviest load the till's scale weighs; checkout scales take 15 or 30 kg.
    if (const int maximo = settings_.LerInteiro("Balanca", "PesoMaximoKg", 30); maximo > 0)
        v_.BalancaPesoMaximoKg = maximo;

    v_.BalancaDigitos = inteiro("BALANCA_NDIGITOS");
    v_.CaminhoLogo = texto("CAMINHO_LOGO");
    v_.IdECF = "CX" + completaZeros(std::to_string(v_.CodCaixa), 3);
    v_.CasasDecimais = inteiro("CONFERE_CASA_DECIMAL") != 0 ? 3 : 2;
    if (texto("EMAIL_OP").substr(0, 1) == "1")
        v_.EmailFechamento = true;
    v_.EmailDestinoFechamento = texto("EMAIL_ENDREC");
}

void Tfrmmodulo::conectarServidor() {
    try {
        const std::string host = RetornaStringTabela("BANCO_HOST", "PARAMETROS", "COD_CAIXA", v_.CodCaixa);
        const std::string caminho =
            RetornaStringTabela("BANCO_CAMINHO_BASE", "PARAMETROS", "COD_CAIXA", v_.CodCaixa);
        // Neither host nor database named: this till has no back office, and no driver is loaded for one.
        const auto vazio = [](const std::string &t) { return t.find_first_not_of(' ') == std::string::npos; };
        if (vazio(host) && vazio(caminho)) {
            logs_.Log("Base do servidor não configurada.");
            return;
        }
        platform::db::FabricaConexoes fabrica(settings_);
        Conexao_server = std::make_unique<Conexao>(fabrica.Servidor(host, caminho));
        if (adiarServidor_) {
            servidorAdiado_ = true;
            return;
        }
        Conexao_server->Abrir();
    } catch (const std::exception &e) {
        logs_.Log(std::string("Não consegui conectar na base do servidor. ") + e.what());
    }
}

void Tfrmmodulo::ConectarServidorAdiado() {
    if (!servidorAdiado_ || !Conexao_server)
        return;
    servidorAdiado_ = false;
    try {
        Conexao_server->Abrir();
    } catch (const std::exception &e) {
        logs_.Log(std::string("Não consegui conectar na base do servidor. ") + e.what());
    }
}

void Tfrmmodulo::configurarPosto() {
    try {
        const std::string host = RetornaStringTabela("HOST_POSTO", "PARAMETROS", "COD_CAIXA", v_.CodCaixa);
        platform::db::FabricaConexoes fabrica(settings_);
        conexao_posto = std::make_unique<Conexao>(fabrica.Posto(host)); // opened on first use
    } catch (const std::exception &e) {
        logs_.Log(std::string("Não consegui conectar na base do posto. ") + e.what());
    }
}

void Tfrmmodulo::carregarListasFormas() {
    for (const auto &o : kOrdemFormas)
        (v_.*o.lista).clear();
    Query q(*Conexao_pdv, "SELECT FORMA_PGTO, TIPO FROM FORMAS ORDER BY CODIGO ASC");
    q.exec();
    while (q.next()) {
        if (q.isNull("TIPO"))
            continue;
        const int tipo = static_cast<int>(q.inteiro("TIPO"));
        for (const auto &o : kOrdemFormas)
            if (o.tipoFormas == tipo)
                (v_.*o.lista).push_back(q.texto("FORMA_PGTO"));
    }
}

bool Tfrmmodulo::CarregaFormasPagamento() {
    try {
        tbForma_Pgto.clear();
        const std::string habilitadas =
            RetornaStringTabela("FORMAS_PGTO", "PARAMETROS", "COD_CAIXA", v_.CodCaixa);
        size_t numero = 0;
        for (const auto &o : kOrdemFormas) {
            for (const auto &nome : v_.*o.lista) {
                ++numero;
                // A form beyond the end of the text (added in the back office since) stays enabled:
                // only "0" disables one.
                if (numero <= habilitadas.size() && habilitadas[numero - 1] == '0')
                    continue;
                TFormaPgto f;
                f.Nome = nome; // the whole name, so the lookup by name finds it
                f.id = static_cast<int>(tbForma_Pgto.size()) + 1;
                f.forma_tipo = o.formaTipo;
                tbForma_Pgto.push_back(f);
            }
        }
        return true;
    } catch (const std::exception &) {
        exibirErro_("Erro ao carregar formas de pagamento", "Zorvana");
        return false;
    }
}

bool Tfrmmodulo::CarregaDadosEmitente() {
    emitenteNota_.reset();
    Query Qremitente(*Conexao_pdv, "select * from emitente, parametros where emitente.codigo=ID_emitente OR "
                                   "emitente.codigo='000001'");
    Qremitente.exec();
    if (!Qremitente.next())
        return false;
    platform::db::LerCampos(Qremitente, std::span(kCamposEmitente), v_);
    return true;
}

const Tfrmmodulo::EmitenteNota &Tfrmmodulo::DadosEmitenteNota() {
    if (emitenteNota_)
        return *emitenteNota_;
    EmitenteNota e;
    const auto texto = [](const Query &q, int i) {
        return q.value(i).isNull() ? std::string() : q.value(i).toString().toStdString();
    };
    {
        Query q(*Conexao_pdv, "SELECT UF, COD_MUNICIPIO_IBGE, ENDERECO, ENDERECO_NUMERO, COMPLEMENTO, "
                              "BAIRRO, CIDADE, CRT FROM EMITENTE WHERE COD_EMP = :cod");
        q.bind(":cod", 1).exec();
        if (q.next()) {
            std::string *campos[] = {&e.UF,          &e.CodMunicipioIBGE, &e.Endereco, &e.EnderecoNumero,
                                     &e.Complemento, &e.Bairro,           &e.Cidade,   &e.CRT};
            for (int i = 0; i < 8; ++i)
                *campos[i] = texto(q, i);
        }
    }
    {
        Query q(*Conexao_pdv, PrimeiraLinha("PIS, COFINS, CSTPIS, CSTCOFINS", "EMITENTE"));
        q.exec();
        if (q.next()) {
            e.PIS = q.value(0).toDouble();
            e.COFINS = q.value(1).toDouble();
            e.CSTPIS = q.value(2).toInt();
            e.CSTCOFINS = q.value(3).toInt();
        }
    }
    return emitenteNota_.emplace(std::move(e));
}

void Tfrmmodulo::lerConfiguracaoLoja() {
    Query q(*Conexao_pdv, SqlConfigLoja());
    q.exec();
    if (!q.next()) {
        v_.UsaTefTecban = false;
        return;
    }
    platform::db::LerCampos(q, std::span(kCamposLoja), v_);
    v_.MudaQtde = q.inteiro("MUDA_QTDE") == 1;
    v_.MudaUnitario = q.inteiro("MUDA_UNITARIO") == 1;
    v_.MudaTotal = q.inteiro("MUDA_TOTAL") == 1;
    v_.UsaTefTecban = v_.HabTEF && q.inteiro("USA_TEF_TECBAN") == 1;
}

std::string Tfrmmodulo::sqlConsulta(const std::string &campo, const std::string &tabela,
                                    const std::string &chave) const {
    // Names reach the SQL text only as the schema spells them, after being found there.
    const TabelaEsquema *t = TabelaLocal(tabela);
    const ColunaEsquema *c = t ? t->coluna(campo) : nullptr;
    const ColunaEsquema *k = t && !chave.empty() ? t->coluna(chave) : nullptr;
    if (!t || !c || (!chave.empty() && !k))
        throw EBancoDados("Nome de tabela ou coluna desconhecido: " + tabela + "." + campo +
                          (chave.empty() ? "" : " / " + chave));
    if (!k)
        return PrimeiraLinha(c->nome, t->nome);
    return "SELECT " + std::string(c->nome) + " FROM " + t->nome + " WHERE " + k->nome + " = :cod";
}

QVariant Tfrmmodulo::RetornaCampoTabela(const std::string &CampoRetorno, const std::string &TABELA) {
    Query q(*Conexao_pdv, sqlConsulta(CampoRetorno, TABELA, ""));
    q.exec();
    return q.next() ? q.value(0) : QVariant();
}

Tfrmmodulo::LeituraUnicaParametros::LeituraUnicaParametros(Tfrmmodulo &modulo) : modulo_(modulo) {
    ++modulo_.leiturasUnicas_;
}

Tfrmmodulo::LeituraUnicaParametros::~LeituraUnicaParametros() {
    if (--modulo_.leiturasUnicas_ != 0)
        return;
    // Kept for the next reading only where its record version can be checked.
    modulo_.parametrosConferidos_ = false;
    if (modulo_.versaoParametros_ < 0)
        modulo_.parametrosLidos_.reset();
}

namespace {

constexpr const char *kVersaoParametros = "SELECT RDB$RECORD_VERSION FROM PARAMETROS WHERE COD_CAIXA = :cod";

} // namespace

long long Tfrmmodulo::EscreveContadoresParametros(Conexao &db, int caixa, const std::string &atribuicoes,
                                                  const std::string &condicao,
                                                  const std::function<void(Query &)> &ligar) {
    if (&db == Conexao_pdv.get() && versaoParametros_ >= 0 && parametrosLidos_ &&
        parametrosLidos_->first == caixa) {
        // Written only over the version the copy stands for: the copy then stands for the version this
        // write leaves (a rollback brings the older one back, which no longer matches).
        const long long versao = versaoParametros_;
        versaoParametros_ = -1;
        Query q(db, "update PARAMETROS set " + atribuicoes + " where COD_CAIXA = :CAIXA" +
                        (condicao.empty() ? "" : " and (" + condicao + ")") +
                        " and RDB$RECORD_VERSION = :VERSAO_LIDA returning RDB$RECORD_VERSION");
        ligar(q);
        q.bind(":CAIXA", caixa).bind(":VERSAO_LIDA", versao).exec();
        if (q.next() && !q.value(0).isNull()) {
            versaoParametros_ = q.value(0).toLongLong();
            return 1;
        }
    }
    // Someone else wrote the row since it was read, or the condition holds no more: read afresh next time.
    versaoParametros_ = -1;
    if (leiturasUnicas_ == 0)
        parametrosLidos_.reset();
    return AtualizaParametrosDoCaixa(db, caixa, atribuicoes, condicao, ligar);
}

long long AtualizaParametrosDoCaixa(Conexao &db, int caixa, const std::string &atribuicoes,
                                    const std::string &condicao, const std::function<void(Query &)> &ligar) {
    Query q(db, "update PARAMETROS set " + atribuicoes + " where COD_CAIXA = :CAIXA" +
                    (condicao.empty() ? "" : " and (" + condicao + ")"));
    ligar(q);
    q.bind(":CAIXA", caixa).exec();
    return q.linhasAfetadas();
}

void AvancaNumeroNFCe(Conexao &db, int caixa, int numero, Tfrmmodulo *modulo) {
    const std::string atribuicao = "NFCE_NUMERO = :PROXIMO";
    const std::string condicao = "NFCE_NUMERO is null or NFCE_NUMERO <= :NUMERO";
    const auto ligar = [numero](Query &q) { q.bind(":PROXIMO", numero + 1).bind(":NUMERO", numero); };
    if (modulo)
        modulo->EscreveContadoresParametros(db, caixa, atribuicao, condicao, ligar);
    else
        AtualizaParametrosDoCaixa(db, caixa, atribuicao, condicao, ligar);
}

std::optional<QVariant> Tfrmmodulo::parametroLido(const std::string &campo, const std::string &tabela,
                                                  const std::string &chave, int valor) {
    // Columns the sale writes itself (the note number, the open-till mark, the order counters, the
    // printer kind) are never answered from the copy.
    static const char *const kEscritas[] = {"NFCE_NUMERO", "PDV_ABERTO", "MODULO_NUMPED",
                                            "MODULO_MIRVENAS_NUMBAT", "IMPRESSORA_TIPO"};
    if (leiturasUnicas_ == 0)
        return std::nullopt;
    const TabelaEsquema *t = TabelaLocal(tabela);
    const ColunaEsquema *c = t ? t->coluna(campo) : nullptr;
    const ColunaEsquema *k = t ? t->coluna(chave) : nullptr;
    if (!c || !k || std::string_view(t->nome) != "PARAMETROS" || std::string_view(k->nome) != "COD_CAIXA")
        return std::nullopt;
    for (const char *escrita : kEscritas)
        if (std::string_view(c->nome) == escrita)
            return std::nullopt;
    if (parametrosLidos_ && (parametrosLidos_->first != valor || !parametrosConferidos_)) {
        // The copy kept from an earlier reading serves while the row is still the version it was read at.
        bool igual = false;
        if (parametrosLidos_->first == valor && versaoParametros_ >= 0) {
            Query q(*Conexao_pdv, kVersaoParametros);
            q.bind(":cod", valor).exec();
            igual = q.next() && !q.value(0).isNull() && q.value(0).toLongLong() == versaoParametros_;
        }
        if (!igual) {
            parametrosLidos_.reset();
            versaoParametros_ = -1;
        }
    }
    parametrosConferidos_ = true;
    if (!parametrosLidos_) {
        const bool firebird = Conexao_pdv->dialeto() == platform::db::Dialeto::Firebird;
        Query q(*Conexao_pdv,
                firebird ? "SELECT P.*, P.RDB$RECORD_VERSION FROM PARAMETROS P WHERE P.COD_CAIXA = :cod"
                         : "SELECT * FROM PARAMETROS WHERE COD_CAIXA = :cod");
        q.bind(":cod", valor).exec();
        QHash<QString, QVariant> linha;
        if (q.next()) {
            const QSqlRecord r = q.registro();
            const int colunas = firebird ? r.count() - 1 : r.count();
            for (int i = 0; i < colunas; ++i)
                linha.insert(r.fieldName(i).toUpper(), q.value(i));
            if (firebird && !q.value(colunas).isNull())
                versaoParametros_ = q.value(colunas).toLongLong();
        }
        parametrosLidos_.emplace(valor, std::move(linha));
    }
    return parametrosLidos_->second.value(QString::fromLatin1(c->nome));
}

int Tfrmmodulo::RetornaIntegerTabela(const std::string &CampoRetorno, const std::string &TABELA,
                                     const std::string &Campochave, int ValorChave) {
    if (const auto lido = parametroLido(CampoRetorno, TABELA, Campochave, ValorChave))
        return lido->isNull() ? 0 : lido->toInt();
    Query q(*Conexao_pdv, sqlConsulta(CampoRetorno, TABELA, Campochave));
    q.bind(":cod", ValorChave).exec();
    if (!q.next() || q.value(0).isNull())
        return 0;
    return q.value(0).toInt();
}

std::string Tfrmmodulo::RetornaStringTabela(const std::string &CampoRetorno, const std::string &TABELA,
                                            const std::string &Campochave, int ValorChave) {
    if (const auto lido = parametroLido(CampoRetorno, TABELA, Campochave, ValorChave))
        return lido->isNull() ? std::string() : lido->toString().toStdString();
    Query q(*Conexao_pdv, sqlConsulta(CampoRetorno, TABELA, Campochave));
    q.bind(":cod", ValorChave).exec();
    if (!q.next() || q.value(0).isNull())
        return {};
    return q.value(0).toString().toStdString();
}

bool Tfrmmodulo::GerenteLiberou(const std::string &senha, const std::string &nivel) {
    // Passwords are stored hashed: every active user of the level is a candidate, checked by verifying.
    Query q(*Conexao_pdv,
            "SELECT CODIGO, INFO2 FROM ADM WHERE INFO3 = :NIVEL AND SITUACAO = 1 ORDER BY CODIGO");
    q.bind(":NIVEL", nivel).exec();
    while (q.next()) {
        if (!q.isNull("INFO2") && SenhaConfere(q.texto("INFO2"), senha)) {
            v_.CodSupervisor = static_cast<int>(q.inteiro("CODIGO"));
            return true;
        }
    }
    return false;
}

int Tfrmmodulo::tbeFormaparaIntTipo(const std::string &forma) const {
    int tipo = -1;
    for (const auto &f : tbForma_Pgto)
        if (f.Nome == forma)
            tipo = f.forma_tipo;
    return tipo;
}

} // namespace zv::app
