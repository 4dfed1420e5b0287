/*
 * Fills an empty local database with a small demonstration shop and gives it a self-signed
 * certificate. Semear stops when PARAMETROS already has a row; otherwise it creates the
 * certificate first and then writes all the rows in one transaction. Each row goes through
 * inserir, which checks the columns against the declared schema. The certificate's serial, in
 * hexadecimal, ties the PFX file to the settings row, while the file's password goes to the
 * program settings. CriarPastas works on its own and shares the folder table with the settings
 * row.
 */
#include "app/DadosDemonstracao.h"

#include "app/EsquemaLocal.h"
#include "app/Senha.h"
#include "platform/db/Query.h"
#include "platform/os/Paths.h"
#include "platform/os/Settings.h"

#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <QDateTime>
#include <QVariant>

#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <stdexcept>
#include <unistd.h>
#include <utility>
#include <vector>

namespace zv::app {

using platform::db::Conexao;
using platform::db::Query;
using platform::db::Transaction;

namespace {

using Valores = platform::db::ValoresLinha;

// The store's city, where its customers live too.
constexpr const char *kCidade = "RIO DE JANEIRO";
// Stored as a number in MUNICIPIOS, while the EMITENTE row repeats the same digits as text; a
// change of city must touch both, together with the city names.
constexpr int kCodigoMunicipio = 3304557;

// The one way rows get in here. A column missing from the declared schema is a programming error,
// hence logic_error, and it surfaces before anything of that row is written.
void inserir(Conexao &c, const char *tabela, const Valores &valores) {
    for (const auto &[coluna, valor] : valores)
        if (!ColunaLocalConhecida(tabela, coluna))
            throw std::logic_error(std::string("Coluna desconhecida: ") + tabela + "." + coluna);
    platform::db::InserirLinha(c, tabela, valores);
}

// Folders as the settings hold them: the data root's "C:\Zorvanatec" form, valid wherever the root is.
constexpr const char *kPastas[][2] = {
    {"NFCE_PASTA_VALIDADAS", "C:\\Zorvanatec\\PDV\\NFCe\\Validadas"},
    {"NFCE_PASTA_TRANSMITIDAS", "C:\\Zorvanatec\\PDV\\NFCe\\Transmitidas"},
    {"NFCE_PASTA_CONTINGENCIAS", "C:\\Zorvanatec\\PDV\\NFCe\\Contingencia"},
    {"NFCE_PASTA_CANCELADAS", "C:\\Zorvanatec\\PDV\\NFCe\\Eventos"},
    {"NFCE_PASTA_INUTILIZADAS", "C:\\Zorvanatec\\PDV\\NFCe\\Inutilizadas"},
    {"NFCE_PASTA_PDF", "C:\\Zorvanatec\\PDV\\PDF"},
    {"NFCE_PATHSALVAR", "C:\\Zorvanatec\\PDV\\NFCe\\Salvas"},
    {"PASTA_XML_COMPROVANTES", "C:\\Zorvanatec\\PDV\\Comprovantes"},
};

// Writes the single settings row, COD_CAIXA 1. The certificate's serial is left empty here, and
// Semear fills it in afterwards.
void parametros(Conexao &c) {
    // Integer flags read 0 as "yes" (LOCKUM_APP, CONFERE_CASA_DECIMAL, ATIVA_N_FISCAL, NFCE_SAT and the
    // kinds are values).
    Valores v = {
        {"COD_CAIXA", 1},
        {"NFCE_ID_TOKEN", "000001"},
        {"NFCE_TOKEN", "DEMONSTRACAO0000000000000000000000001"},
        {"NFCE_SERIE", 1},
        {"NFCE_NUMERO", 1},
        {"NFCE_UF", DadosDemonstracao::kUf},
        {"NFCE_AMBIENTE", 1}, // homologation
        {"NFCE_FORMA_EMISSAO", 1},
        {"NFCE_TIPO_DANFE", 4},
        {"NFCE_IMPRIMIR_DANFE", 1},
        {"NFCE_MOSTRAPREVIEW_DANFE", 1},
        {"NFCE_GERAR_XML", 0},
        {"NFCE_GERAR_PDF", 0}, // 0 is yes: without a printer the DANFC-e still lands in the PDF folder
        {"NFCE_CFOP_PADRAO_VENDA", "5102"},
        {"NFCE_NUMERO_SERIE_CERTIFICADO", ""},
        {"NFCE_SAT", 0},
        {"BANCO_HOST", ""},
        {"BANCO_CAMINHO_BASE", ""},
        {"IMPRESSORA_TIPO", 0}, // no receipt printer: documents go to files
        {"IMPRESSORA_PORTA", ""},
        {"IMPRESSORA_COZINHA_PORTA", ""},
        {"GAVETA_TIPO", 0},
        {"GAVETA_PORTA", ""},
        {"BALANCA_MODELO", 0}, // no scale: weights are typed
        {"BALANCA_PORTA", ""},
        {"BALANCA_TIMEOUT", 2000},
        {"BALANCA_NDIGITOS", 5},
        {"BALANCA_VELOCIDADE", 9600},
        {"BALANCA_PUXA_PESO", 1},
        {"CAIXA_ALOGIN", 0},
        {"AUTORIZA_CAN_ITEM", 0},
        {"AUTORIZA_CAN_CUPOM", 0},
        {"AUTORIZA_DESC_ACRES", 0},
        {"AUTORIZA_FECHAMENTO", 1},
        {"CADASTRA_CHEQUE", 1},
        {"CADASTRA_CRED", 1},
        {"HAB_IMG_PRODUTO", 1},
        {"HAB_LOGO", 1},
        {"PDV_ABERTO", "NAO"},
        {"ATIVA_N_FISCAL", 1},
        {"IDENTIFICA_VENDEDOR", 1},
        {"LIMITE_PRECO", -1},
        {"TIPO_Z", 0},
        {"CONFERE_CASA_DECIMAL", 0},
        {"ATIVA_PRE_VENDA", 1},
        {"LOCKUM_APP", 1},
        {"FORMAS_PGTO", "1111111111"},
        {"HAB_TEF", 1},
        {"DANFE_COPIAS", 1},
        {"DESC_ACRES", "1111"},
        {"HAB_TOUCH", 1},
        {"MODULO_ATIVADO", 1},
        {"MOSTRA_BALAO_PRODUTO", 1},
        {"PERGUNTA_IMPRESSAO", 1},
        {"PERGUNTAR_NFCE", 1},
        {"MODULO_NUMPED", 1},
        {"MODULO_MIRVENAS_NUMBAT", 0},
        {"SOLICITA_ID_CUPOM", 1},
        {"TEXTO_RODAPE", "Obrigado pela preferência! Volte sempre."},
        {"TIPODANFENFCE", 0},
        {"MODULO_TIPO", ""},
        {"EMAIL_OP", "0"},
        {"HAB_2V_SANGRIA", 1},
        {"BLOCK_ESTQ_NEG", 1},
        {"QTD_VIAS_FECHAMENTO", 1},
        {"FECHAMENTO_AGRUPARVENDEDOR", 1},
        {"EXIBE_ESTQ_VENDA", 1},
        {"ID_EMITENTE", "000001"},
        {"HAB_POSTO", 1},
        {"WEB", 1},
        // The closing report is printed (without a printer, written as PDF).
        {"IMP_FECHAMENTO", 0},
    };
    // The folder table also drives CriarPastas, so an entry added to it is both stored and
    // created; its first element must be a declared PARAMETROS column or inserir throws.
    for (const auto &p : kPastas)
        v.emplace_back(p[0], p[1]);
    inserir(c, "PARAMETROS", v);
}

// Leaves the till already open, so that a sale needs no opening step first.
void loja(Conexao &c) {
    // One clock reading serves both dates: the last closing lies exactly one day before the
    // current opening, never after it.
    const QDateTime agora = QDateTime::currentDateTime();
    inserir(c, "CONFIG",
            {{"CODIGO", 1},
             {"CAIXA_SITUACAO", "ABERTO"},
             {"ABERTURA", agora},
             {"FECHAMENTO", agora.addDays(-1)},
             {"TOTALIZADOR_SANGRIA", "01"},
             {"TOTALIZADOR_SUPRIMENTO", "02"},
             // A receivables receipt (Ctrl+B) is a movement of its own, named in the closing.
             {"TOTALIZADOR_NF_RECEBIMENTO", "03"},
             {"NOME_TOTALIZADOR_NF_RECEBIMENTO", "RECEBIMENTO"},
             // Each scanned item goes straight into the coupon; a till that wants the quantity asked
             // turns this on.
             {"MUDA_QTDE", 0},
             {"MUDA_UNITARIO", 0},
             {"MUDA_TOTAL", 0},
             {"SENHA_DESCONTO", 1},
             {"DESCONTO_MAXIMO", 10.0},
             {"COMPROVANTE_CREDIARIO", 0},
             {"COMPROVANTE_CREDIARIO_PRODUTO", 0},
             {"USA_TEF", 0},
             {"USA_TEF_TECBAN", 0}});
}

// The clear passwords stay in this local table; ADM receives GerarHashSenha's result. Level "4"
// marks the supervisor, and only that row gets an MD5 value, the cashier's being NULL.
void usuarios(Conexao &c) {
    const QDateTime agora = QDateTime::currentDateTime();
    const struct {
        int codigo;
        const char *nome, *login, *senha, *nivel;
    } usuarios[] = {
        {1, "CAIXA DEMONSTRACAO", DadosDemonstracao::kOperador, DadosDemonstracao::kSenhaOperador, "1"},
        {2, "GERENTE DEMONSTRACAO", DadosDemonstracao::kSupervisor, DadosDemonstracao::kSenhaSupervisor, "4"},
    };
    for (const auto &u : usuarios)
        inserir(c, "ADM",
                {{"CODIGO", u.codigo},
                 {"INFO1", u.nome},
                 {"INFO2", QString::fromStdString(GerarHashSenha(u.senha))},
                 {"INFO3", u.nivel},
                 {"INFO4", u.login},
                 {"SITUACAO", 1},
                 {"DATA_USUARIO", agora},
                 // The order program's MD5 form only for the supervisor its supervisor file lists.
                 {"SENHA_MD5", std::string(u.nivel) == "4" ? QVariant(QString::fromStdString(Md5Hex(u.senha)))
                                                           : QVariant()}});
}

// Codes are text counted from 1 and kinds are numbers counted from 0, so the two are easily
// confused: code "4" is the debit card, whose kind is 3. PIX and the exchange voucher share kind
// 10, so only their code or name tells them apart.
void formas(Conexao &c) {
    // TIPO: 0 cash, 1 cheque, 2 credit card, 3 debit card, 4 store credit, 5 meal voucher, 6 food
    // voucher, 7 gift voucher, 8 fuel voucher, 9 agreement, 10 others.
    const struct {
        const char *codigo, *nome;
        int tipo;
    } formas[] = {
        {"1", "DINHEIRO", 0},      {"2", "CHEQUE", 1},    {"3", "CARTAO CREDITO", 2},
        {"4", "CARTAO DEBITO", 3}, {"5", "CREDIARIO", 4}, {"6", "VALE ALIMENTACAO", 5},
        {"7", "PIX", 10},          {"8", "TROCA", 10}, // the exchange vouchers (Ctrl+Shift+Y)
    };
    for (const auto &f : formas)
        inserir(c, "FORMAS", {{"CODIGO", f.codigo}, {"FORMA_PGTO", f.nome}, {"TIPO", f.tipo}});
}

// CODIGO must equal ID_EMITENTE in the settings row, "000001" in both, leading zeros included,
// since both are text.
void emitente(Conexao &c) {
    inserir(c, "EMITENTE",
            {{"CODIGO", "000001"},
             {"FILIAL", "MERCADO DEMONSTRACAO LTDA"},
             {"FANTASIA", "MERCADO DEMONSTRACAO"},
             {"CNPJ", DadosDemonstracao::kCnpj},
             {"IE", DadosDemonstracao::kIe},
             {"IM", ""},
             {"ENDERECO", "RUA DA ASSEMBLEIA"},
             {"NUMERO", "100"},
             {"ENDERECO_NUMERO", "100"},
             {"COMPLEMENTO", "LOJA A"},
             {"BAIRRO", "CENTRO"},
             {"CIDADE", "RIO DE JANEIRO"},
             {"UF", DadosDemonstracao::kUf},
             {"CEP", "20011-000"},
             {"TELEFONE", "(21) 3000-0000"},
             {"COD_MUNICIPIO_IBGE", "3304557"},
             {"IBGE", "3304557"},
             {"CRT", "1"},
             {"CNAE", "4711302"},
             {"COD_EMP", 1}});
}

// The walk-in customer every sale starts with (its code is the sale's default), as the back office's
// first load brings it, and the back office's two customers, for the customer locator (Ctrl+I).
void clientes(Conexao &c) {
    const struct {
        int codigo;
        const char *nome, *cpf, *endereco, *numero, *bairro, *telefone;
        double limite;
    } clientes[] = {
        {1, "CONSUMIDOR FINAL", "", "", "", "", "", 0.0},
        {123, "JOSE DA SILVA", "52998224725", "RUA DO OUVIDOR", "50", "CENTRO", "(21) 99999-0001", 1500.0},
        {124, "ANA SOUZA", "11144477735", "RUA VOLUNTARIOS DA PATRIA", "210", "BOTAFOGO", "(21) 99999-0002",
         800.0},
    };
    // Nothing has been used yet, so DISPONIVEL starts equal to LIMITE: customer 123 gets limit
    // 1500, used 0 and available 1500. The final consumer has no document and no credit.
    for (const auto &k : clientes)
        inserir(c, "CLIENTE",
                {{"CODIGO", k.codigo},
                 {"NOME", k.nome},
                 {"CPF", k.cpf},
                 {"ENDERECO", k.endereco},
                 {"END_NUM", k.numero},
                 {"BAIRRO", k.bairro},
                 {"CIDADE", kCidade},
                 {"UF", DadosDemonstracao::kUf},
                 {"TELEFONE1", k.telefone},
                 {"SITUACAO", 1},
                 {"LIMITE", k.limite},
                 {"UTILIZADO", 0.0},
                 {"DISPONIVEL", k.limite}});
    // The locator joins the customers' city to its municipality: the demo's one city is there.
    inserir(c, "MUNICIPIOS",
            {{"CODIGO_MUNICIPIO", kCodigoMunicipio}, {"DESCRICAO", kCidade}, {"UF", DadosDemonstracao::kUf}});
}

// The NCM is text because some codes begin with zero, as "07133399" does; a number would lose that
// digit.
struct Produto {
    const char *nome, *unidade;
    double preco;
    const char *ncm;
};

// A small market's shelf; the last one is sold by weight.
constexpr Produto kProdutos[] = {
    {"ARROZ AGULHINHA TIPO 1 5KG", "UN", 27.90, "10063021"},
    {"FEIJAO CARIOCA TIPO 1 1KG", "UN", 8.49, "07133399"},
    {"FEIJAO PRETO TIPO 1 1KG", "UN", 8.99, "07133399"},
    {"ACUCAR REFINADO 1KG", "UN", 4.79, "17019900"},
    {"CAFE TORRADO E MOIDO 500G", "UN", 17.90, "09012100"},
    {"OLEO DE SOJA 900ML", "UN", 7.29, "15079011"},
    {"MACARRAO ESPAGUETE 500G", "UN", 4.59, "19021900"},
    {"FARINHA DE TRIGO 1KG", "UN", 5.49, "11010010"},
    {"SAL REFINADO 1KG", "UN", 2.39, "25010020"},
    {"LEITE UHT INTEGRAL 1L", "UN", 4.99, "04012010"},
    {"MANTEIGA COM SAL 200G", "UN", 12.90, "04051000"},
    {"MARGARINA 500G", "UN", 8.79, "15171000"},
    {"OVOS BRANCOS DUZIA", "DZ", 11.50, "04072100"},
    {"BISCOITO CREAM CRACKER 400G", "UN", 5.29, "19053100"},
    {"BISCOITO RECHEADO CHOCOLATE 130G", "UN", 2.99, "19053100"},
    {"MOLHO DE TOMATE 340G", "UN", 2.79, "21032010"},
    {"EXTRATO DE TOMATE 190G", "UN", 3.19, "20029090"},
    {"SARDINHA EM OLEO 125G", "UN", 6.49, "16041310"},
    {"ATUM RALADO 170G", "UN", 9.99, "16041410"},
    {"REFRIGERANTE COLA 2L", "UN", 9.49, "22021000"},
    {"AGUA MINERAL SEM GAS 1,5L", "UN", 2.99, "22011000"},
    {"SUCO DE UVA INTEGRAL 1L", "UN", 14.90, "20096100"},
    {"CERVEJA PILSEN LATA 350ML", "UN", 3.79, "22030000"},
    {"DETERGENTE LIQUIDO 500ML", "UN", 2.49, "34022000"},
    {"SABAO EM PO 1KG", "UN", 13.90, "34022000"},
    {"AMACIANTE 2L", "UN", 11.90, "38099190"},
    {"PAPEL HIGIENICO FOLHA DUPLA 12 ROLOS", "PCT", 19.90, "48181000"},
    {"CREME DENTAL 90G", "UN", 3.99, "33061000"},
    {"SABONETE 85G", "UN", 2.29, "34011190"},
    {"SHAMPOO 350ML", "UN", 15.90, "33051000"},
    {"BANANA PRATA KG", "KG", 6.98, "08039000"},
};

// A product's code is its position in the table, counted from 1, and its barcode is built from
// that code. Inserting or reordering lines therefore changes the codes and barcodes of the lines
// after them.
void produtos(Conexao &c) {
    int codigo = 0;
    for (const auto &p : kProdutos) {
        ++codigo;
        // Compares the text; comparing the two char pointers would only compare addresses. The
        // unit alone decides the barcode, the starting stock and SEM_GTIN.
        const bool peso = std::string_view(p.unidade) == "KG";
        // Packaged goods carry a GTIN of the Brazilian prefix. The weighed one carries the short code its
        // scale labels embed: a 13-digit code starting with "2" would be read as a label itself.
        const std::string n = std::to_string(codigo);
        // Nine fixed digits and the code padded to three make the twelve that Gtin13 needs: code 1
        // gives "789100000001" and then "7891000000014". The padding length is 3 minus the code's
        // length, so codes must stay below 1000.
        const std::string barra = peso ? DadosDemonstracao::kCodBarraPesado
                                       : Gtin13("789100000" + std::string(3 - n.size(), '0') + n);
        // The cost is a flat 70% of the price, so the 27.90 item costs 19.53.
        inserir(c, "ESTOQUE",
                {{"CODIGO", QString::number(codigo)},
                 {"COD_BARRA", QString::fromStdString(barra)},
                 {"NOME", p.nome},
                 {"UNIDADE", p.unidade},
                 {"PRECO_VENDA", p.preco},
                 {"PRECO_CUSTO", p.preco * 0.7},
                 {"NCM", p.ncm},
                 {"CFOP", "5102"},
                 {"CST", "040"},
                 {"CSOSN", "102"},
                 {"ALIQUOTA", 0.0},
                 {"ESTOQUE", peso ? 250.0 : 100.0},
                 {"IAT", "1"},
                 {"IPPT", "1"},
                 {"ST", "0"},
                 {"SITUACAO", 0},
                 {"FCP_PERCENT", 0.0},
                 {"SEM_GTIN", peso ? 1 : 0},
                 {"DESCONTO_MAXIMO", 10.0}});
    }
    // After the loop codigo holds the last code used, so PRODUTO is one past it: 31 products give
    // 32. This row must therefore be written after the products.
    inserir(c, "SEQUENCIA",
            {{"NUMERO", "1"},
             {"PRODUTO", codigo + 1},
             {"SANGRIA", 1},
             {"SUPRIMENTO", 1},
             {"BAIXA", 1},
             {"FECHAMENTO", 1},
             {"AFERICAO", 1}});
}

} // namespace

// Appends the check digit to a twelve-digit body. Weights 1 and 3 alternate from the left, so the
// caller must pass exactly twelve characters, all of them digits. For "789100000001" the sum is 7
// + 24 + 9 + 3 + 3 = 46 and the check digit is 4.
std::string Gtin13(std::string_view doze) {
    int soma = 0;
    for (size_t i = 0; i < doze.size(); ++i)
        soma += (doze[i] - '0') * (i % 2 ? 3 : 1);
    // The outer remainder covers sums that are multiples of ten: product 9 sums to 70, where 10 -
    // 0 would give 10, not a digit, and becomes 0.
    return std::string(doze) + static_cast<char>('0' + (10 - soma % 10) % 10);
}

namespace {

// Turns an OpenSSL free function into a deleter type, so each object is released on every way out,
// including when exigir throws halfway through.
template <class T, void (*Liberar)(T *)> struct Libera {
    void operator()(T *p) const { Liberar(p); }
};
template <class T, void (*Liberar)(T *)> using Dono = std::unique_ptr<T, Libera<T, Liberar>>;

// Two digits per byte, high half first and zeros kept: byte 0x0A becomes "0A". The result is
// always twice as long as the input.
std::string hexa(const unsigned char *bytes, size_t n) {
    static const char *digitos = "0123456789ABCDEF";
    std::string r;
    for (size_t i = 0; i < n; ++i) {
        r += digitos[bytes[i] >> 4];
        r += digitos[bytes[i] & 15];
    }
    return r;
}

// Turns a failed step into an exception naming it. The test is evaluated by the caller, so calls
// with side effects can sit inside the argument.
void exigir(bool ok, const char *passo) {
    if (!ok)
        throw std::runtime_error(std::string("Certificado de demonstração: falha em ") + passo);
}

} // namespace

// Generates the key, builds and signs the certificate, packs both into a PFX file and stores its
// password. Returns the serial as 16 hexadecimal digits for the settings row. Each call makes a
// new key, serial and password and overwrites the earlier file.
std::string DadosDemonstracao::CriarCertificado() {
    Dono<EVP_PKEY, EVP_PKEY_free> chave(EVP_RSA_gen(2048));
    exigir(chave != nullptr, "gerar a chave");
    Dono<X509, X509_free> cert(X509_new());
    exigir(cert != nullptr, "criar o certificado");
    // Versions count from zero, so 2 means X.509 v3, which the extensions added below require.
    X509_set_version(cert.get(), 2);

    // A positive serial of eight random bytes.
    unsigned char serie[8];
    exigir(RAND_bytes(serie, sizeof serie) == 1, "sortear a série");
    // Clearing the top bit keeps the number positive, and setting 0x10 keeps the first hexadecimal
    // digit from being zero: 0x83 becomes 0x13. The returned text thus has no leading zero that
    // another rendering of the serial could drop.
    serie[0] = static_cast<unsigned char>((serie[0] & 0x7F) | 0x10);
    // BN_bin2bn reads the bytes most significant first, the same order hexa prints them in, so the
    // number in the certificate and the returned text agree.
    Dono<BIGNUM, BN_free> bn(BN_bin2bn(serie, sizeof serie, nullptr));
    exigir(bn && BN_to_ASN1_INTEGER(bn.get(), X509_get_serialNumber(cert.get())), "gravar a série");

    // Valid from a day ago, so a clock slightly behind does not find the certificate not yet
    // valid, until 365 days from now.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -60L * 60 * 24);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 60L * 60 * 24 * 365);
    X509_NAME *nome = X509_get_subject_name(cert.get());
    const std::string cn = std::string("MERCADO DEMONSTRACAO LTDA:") + kCnpj;
    for (const auto &[campo, valor] : {std::pair<const char *, std::string>{"C", "BR"},
                                       {"O", "ICP-Brasil"},
                                       {"OU", "Demonstracao"},
                                       {"CN", cn}})
        exigir(X509_NAME_add_entry_by_txt(nome, campo, MBSTRING_UTF8,
                                          reinterpret_cast<const unsigned char *>(valor.c_str()), -1, -1, 0),
               "compor o nome");
    // The issuer is a copy of the subject, which makes the certificate self-signed; the copy is
    // taken now, so the name must be complete by this point.
    X509_set_issuer_name(cert.get(), nome);
    X509_set_pubkey(cert.get(), chave.get());
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // The same certificate stands as issuer and subject for the extension builder, matching the
    // self-signed name.
    X509V3_set_ctx(&ctx, cert.get(), cert.get(), nullptr, nullptr, 0);
    for (const auto &[nid, valor] : {std::pair<int, const char *>{NID_basic_constraints, "CA:FALSE"},
                                     {NID_key_usage, "digitalSignature,nonRepudiation,keyEncipherment"}}) {
        // X509_add_ext stores a copy, so this one is still ours and is freed at the end of each
        // turn.
        Dono<X509_EXTENSION, X509_EXTENSION_free> ext(X509V3_EXT_conf_nid(nullptr, &ctx, nid, valor));
        exigir(ext && X509_add_ext(cert.get(), ext.get(), -1), "gravar as extensões");
    }
    // Signing comes last because the signature covers the names, dates, key and extensions; a
    // change made after it would invalidate it.
    exigir(X509_sign(cert.get(), chave.get(), EVP_sha256()) > 0, "assinar");

    // The password of this data root's certificate, never one built into the program.
    unsigned char sorteio[12];
    exigir(RAND_bytes(sorteio, sizeof sorteio) == 1, "sortear a senha");
    // Twelve random bytes give a password of 24 plain ASCII characters, free of encoding trouble
    // in the PFX or the settings.
    const std::string senha = hexa(sorteio, sizeof sorteio);
    // The zeros leave the encryption, iteration counts and key type at the library's defaults; the
    // null means that no further certificates are packed.
    Dono<PKCS12, PKCS12_free> p12(
        PKCS12_create(senha.c_str(), cn.c_str(), chave.get(), cert.get(), nullptr, 0, 0, 0, 0, 0));
    exigir(p12 != nullptr, "empacotar o PFX");

    const std::string pasta = platform::os::PastaDoPrograma() + "Certificados";
    platform::os::CriarPasta(pasta);
    const std::string arquivo = platform::os::JuntarCaminho(pasta, "demonstracao.pfx");
    // Readable by the till's user alone from its creation on.
    const int fd = ::open(arquivo.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    exigir(fd >= 0, "gravar o arquivo");
    std::unique_ptr<FILE, int (*)(FILE *)> f(::fdopen(fd, "wb"), std::fclose);
    // Until fdopen succeeds nothing owns the descriptor, so it is closed by hand; afterwards
    // fclose closes it through the smart pointer.
    if (!f)
        ::close(fd);
    exigir(f != nullptr, "gravar o arquivo");
    exigir(i2d_PKCS12_fp(f.get(), p12.get()) == 1, "gravar o arquivo");
    // Buffered bytes may fail only when they reach the disk, so the flush is checked here; the
    // closing done by the smart pointer reports nothing.
    exigir(std::fflush(f.get()) == 0, "gravar o arquivo");

    platform::os::Settings cfg;
    // Stored only after the file was written in full, so a failed write never replaces the saved
    // password.
    cfg.Gravar("Certificado", "Senha", senha);
    return hexa(serie, sizeof serie);
}

// Needs the schema to be in place already. Returns false, changing nothing, when the settings
// table has a row, and true once everything is committed; failures come out as exceptions.
bool DadosDemonstracao::Semear(Conexao &c) {
    {
        Query q(c, "SELECT COUNT(*) AS N FROM PARAMETROS");
        q.exec();
        if (q.next() && q.inteiro("N") > 0)
            return false;
    }
    // Made before the transaction opens: a failure here leaves the database untouched, and the
    // slow key generation does not hold a transaction open.
    const std::string serie = CriarCertificado();
    Transaction t(c);
    parametros(c);
    {
        // No WHERE is needed: the table was empty at the check above, so the row just inserted is
        // the only one expected.
        Query q(c, "UPDATE PARAMETROS SET NFCE_NUMERO_SERIE_CERTIFICADO = :S");
        q.bind(":S", QString::fromStdString(serie)).exec();
    }
    loja(c);
    usuarios(c);
    formas(c);
    emitente(c);
    clientes(c);
    produtos(c);
    t.commit();
    return true;
}

// Touches no database and can run before or after Semear, since CriarCertificado creates its own
// folder. The stored "C:\" form is turned into a real path first.
void DadosDemonstracao::CriarPastas() {
    for (const auto &p : kPastas)
        platform::os::CriarPasta(platform::os::NormalizarCaminho(p[1]));
    // The names are appended without a separator, which relies on PastaDoPrograma ending in one.
    for (const char *pasta : {"cfg", "rcv", "snd", "BD"})
        platform::os::CriarPasta(platform::os::PastaDoPrograma() + pasta);
}

} // namespace zv::app
