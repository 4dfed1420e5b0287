// The library binding against the SAT stand-in, loaded by path exactly as the program loads its library.

#include "DonoSATTeste.h"
#include "ExemploCFe.h"
#include "TempDir.h"
#include "fiscal/base/sistema.h"
#include "fiscal/base/texto.h"
#include "fiscal/sat/CFe.h"
#include "fiscal/sat/CFeCanc.h"
#include "fiscal/sat/FscSATDinamico_stdcall.h"

#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <sstream>

using namespace zv::sat;
using satteste::DonoSAT;

namespace {

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened reads as an empty
// string.
std::string lerArquivo(const std::string &caminho) {
    std::ifstream in(caminho, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Splits an answer with the program's own parser and returns the fields by value, as the parser
// object dies here.
std::vector<std::string> campos(const std::string &resposta) {
    TFscSATResposta r;
    r.RetornoStr(resposta);
    return r.RetornoLst();
}

// Modulo 11 check digit: weights run 2 to 9 from the rightmost digit and then start again at 2.
// For "12" the sum is 2*2 + 1*3 = 7, giving 11 - 7 = 4. Remainders 0 and 1 would give 11 and 10,
// which do not fit in one digit and become 0. The argument must hold digits only.
int digitoVerificador(const std::string &chave43) {
    int soma = 0, peso = 2;
    for (auto it = chave43.rbegin(); it != chave43.rend(); ++it) {
        soma += (*it - '0') * peso;
        peso = peso == 9 ? 2 : peso + 1;
    }
    const int dv = 11 - soma % 11;
    return dv >= 10 ? 0 : dv;
}

// The value of an attribute of the first element of that name.
std::string atributo(const std::string &xml, const char *elemento, const char *nome) {
    xmlDoc *d = xmlReadMemory(xml.data(), int(xml.size()), nullptr, nullptr, XML_PARSE_NONET);
    if (!d)
        return "<ilegível>";
    std::string r;
    // Depth-first walk in document order. It is a std::function captured by reference so that it
    // can call itself, and the test on r in the loop stops the outer levels once an inner one has
    // found a value.
    std::function<void(xmlNode *)> procurar = [&](xmlNode *n) {
        for (; n && r.empty(); n = n->next) {
            if (n->type == XML_ELEMENT_NODE &&
                std::string(reinterpret_cast<const char *>(n->name)) == elemento) {
                // xmlGetProp returns a copy that the caller must free, or null when the attribute
                // is absent, which here becomes an empty string.
                xmlChar *v = xmlGetProp(n, BAD_CAST nome);
                r = v ? reinterpret_cast<const char *>(v) : "";
                xmlFree(v);
                return;
            }
            procurar(n->children);
        }
    };
    procurar(xmlDocGetRootElement(d));
    xmlFreeDoc(d);
    return r;
}

class SATBiblioteca : public ::testing::Test {
protected:
    // Must stay the first member: home and pasta are initialised from its path, and members are
    // destroyed in reverse order, so the folder outlives both.
    zv::test::TempDir raiz;
    zv::test::ScopedEnv home{"ZORVANA_HOME", raiz.path()};
    zv::test::ScopedEnv pasta{"ZV_DLLSAT_PASTA", raiz / "estado"};
    DonoSAT dono;

    void SetUp() override {
        // An ofstream does not create missing folders, so this has to come before the state file
        // is written.
        std::filesystem::create_directories(raiz / "estado");
        std::ofstream(raiz / "estado/estado.ini") << "cnpjSoftwareHouse=16716114000172\n"
                                                     "cnpjEmitente=11222333000181\n"
                                                     "signAC=SGR-SAT SISTEMA DE GESTAO E RETAGUARDA DO SAT\n";
        dono.nomeDLL = ZV_DLLSAT;
    }

    // Builds the example sale from scratch on each call, so no test sees changes another made to
    // the document.
    std::string dadosVenda() {
        TCFe cfe;
        exemplo::PreencherCFe(cfe);
        return cfe.GerarXML(true);
    }
    // The session number is not an argument of the commands; it has to be in dono before the
    // command runs. That is why the command comes as a function and not as its finished result.
    std::string chamar(int sessao, const std::function<std::string()> &comando) {
        dono.sessao = sessao;
        return comando();
    }
    void falha(const std::string &linha) {
        // Appends, so failures scripted earlier are kept. The temporary stream closes at the end
        // of the statement, so the line is on disk before the next command.
        std::ofstream(raiz / "estado/falhas.txt", std::ios::app) << linha << "\n";
    }
    // Reads the journal anew on each call; back() is then the entry of the latest logged command.
    std::vector<std::string> diario() {
        std::vector<std::string> linhas;
        std::ifstream in(raiz / "estado/diario.txt");
        for (std::string l; std::getline(in, l);)
            linhas.push_back(l);
        return linhas;
    }
    bool assinaturaConfere(const std::string &xml, const char *elementoId) {
        const std::string arquivo = raiz / "assinado.xml";
        std::ofstream(arquivo, std::ios::binary | std::ios::trunc) << xml;
        // Without a DTD, xmlsec1 does not know that Id is an ID attribute, and the signature's
        // reference to the element would not resolve; --id-attr names the element that carries it.
        // Exit status 0 means the signature verified.
        return zv::base::ExecutarPrograma("xmlsec1", {"--verify", "--trusted-pem", ZV_DLLSAT_CERTIFICADO,
                                                      "--id-attr:Id", elementoId, arquivo}) == 0;
    }
};

} // namespace

TEST_F(SATBiblioteca, VendaDoEscritorAssinadaComChaveValida) {
    TFscSATDinamico_stdcall sat(&dono);
    EXPECT_EQ(sat.ModeloStr(), "Emulador_SAT_Dinamico");
    sat.Inicializar();
    const std::string resposta = chamar(4711, [&] { return sat.EnviarDadosVenda(dadosVenda()); });
    TFscSATResposta r;
    r.RetornoStr(resposta);
    ASSERT_EQ(r.codigoDeRetorno(), 6000) << resposta;
    EXPECT_EQ(r.numeroSessao(), 4711);
    const auto &f = r.RetornoLst();
    // The checks below rely on field positions: 6 is the signed XML in base64, 8 the Id, 9 the
    // total and 11 the QR code signature.
    ASSERT_EQ(f.size(), 12u);
    const std::string xml = zv::base::DecodificarBase64(f[6]);
    EXPECT_TRUE(xml.starts_with("<?xml"));

    const std::string id = atributo(xml, "infCFe", "Id");
    // The prefix "CFe" and a 44-digit key make 47 characters.
    ASSERT_EQ(id.size(), 47u) << id;
    const std::string chave = id.substr(3);
    EXPECT_EQ(id.substr(0, 3), "CFe");
    EXPECT_TRUE(zv::base::TextoSoDigitos(chave));
    // The last digit of the key is computed from the 43 before it.
    EXPECT_EQ(chave.back() - '0', digitoVerificador(chave.substr(0, 43)));
    // The issuer's CNPJ sits inside the key and must be the one SetUp wrote to the state file.
    EXPECT_EQ(chave.substr(6, 14), "11222333000181");
    EXPECT_EQ(f[8], id);
    EXPECT_EQ(f[11].size(), 344u);
    EXPECT_TRUE(assinaturaConfere(xml, "infCFe"));

    // Our reader takes the equipment's CF-e back: key, items and the totals it computed.
    TCFe lido;
    lido.SetXMLString(xml);
    // The reader stores the key without the "CFe" prefix, so it is compared with chave and not
    // with id.
    EXPECT_EQ(lido.infCFe.ID, chave);
    EXPECT_EQ(lido.Det.Count(), 2);
    EXPECT_EQ(lido.ide.assinaturaQRCODE, f[11]);
    EXPECT_EQ(lido.Total.vCFe.ToString(), exemplo::Valor(f[9].c_str()).ToString());
    EXPECT_EQ(f[9], "92.00");
}

// The equipment computes each item's gross value from qCom and vUnCom as sent: rounded by ABNT NBR 5891
// for an ordinary item (a half cent followed by zeros goes to the even cent), truncated for fuel; the
// CF-e's total is the sum of the items so computed.
TEST_F(SATBiblioteca, ValorBrutoDoItemPelaRegraDoEquipamento) {
    struct Caso {
        const char *qCom, *vUnCom;
        bool combustivel;
        const char *vProd;
    };
    // The rows 1.665 and 0.045 tell rounding to even from rounding half up, which would give 1.67
    // and 0.05. Of the fuel rows only the last tells truncation from rounding: 34.965 gives 34.96
    // either way, while 60.595899 would round to 60.60.
    const Caso casos[] = {
        {"0.5", "3.33", false, "1.66"},                                    // 1.665: the kept 6 is even
        {"0.5", "3.35", false, "1.68"},                                    // 1.675: the kept 7 is odd
        {"0.333", "3.33", false, "1.11"},                                  // 1.10889
        {"1.5", "0.03", false, "0.04"},                                    // 0.045: the kept 4 is even
        {"0.3331", "3.33", false, "1.11"},  {"7", "4.995", true, "34.96"}, // 34.965 truncated
        {"10.101", "5.999", true, "60.59"},                                // 60.595899 truncated
    };
    TFscSATDinamico_stdcall sat(&dono);
    sat.Inicializar();
    int sessao = 100;
    for (const Caso &c : casos) {
        SCOPED_TRACE(std::string(c.qCom) + " x " + c.vUnCom);
        TCFe cfe;
        exemplo::PreencherCFe(cfe);
        // Drops the example's items so that the one added below makes up the whole total; field 9
        // can then be compared with the same expected value as vProd.
        cfe.Det.Clear();
        auto &d = cfe.Det.New();
        d.nItem = 1;
        d.Imposto.PIS.CST = zv::base::pis49;
        d.Imposto.COFINS.CST = zv::base::cof49;
        auto &p = d.Prod;
        p.cProd = "789";
        p.xProd = "Queijo";
        p.CFOP = "5102";
        p.uCom = "KG";
        p.qCom = exemplo::Valor(c.qCom);
        p.vUnCom = exemplo::Valor(c.vUnCom).ToDouble();
        p.EhCombustivel = c.combustivel;
        const std::string resposta =
            chamar(++sessao, [&] { return sat.EnviarDadosVenda(cfe.GerarXML(true)); });
        const auto f = campos(resposta);
        ASSERT_GE(f.size(), 10u) << resposta;
        // The raw field keeps its leading zero, unlike codigoDeRetorno(), which gives the number
        // 6000.
        ASSERT_EQ(f[1], "06000") << resposta;
        const std::string xml = zv::base::DecodificarBase64(f[6]);
        EXPECT_NE(xml.find(std::string("<vProd>") + c.vProd + "</vProd>"), std::string::npos) << xml;
        EXPECT_EQ(f[9], c.vProd);
    }
}

TEST_F(SATBiblioteca, NumeroDoCFeSegueEntreCargasEProcessos) {
    auto nCFe = [&](TFscSATDinamico_stdcall &sat, int sessao) {
        const auto f = campos(chamar(sessao, [&] { return sat.EnviarDadosVenda(dadosVenda()); }));
        // In the Id, 3 skips the "CFe" prefix and 31 leads to the six digits of the sale number
        // within the key. A refused or short answer gives -1, so the expectation fails instead of
        // stoi throwing.
        return f.size() > 8 && f[1] == "06000" ? std::stoi(f[8].substr(3 + 31, 6)) : -1;
    };
    int primeiro;
    {
        TFscSATDinamico_stdcall sat(&dono);
        sat.Inicializar();
        primeiro = nCFe(sat, 1);
        ASSERT_GT(primeiro, 0);
        EXPECT_EQ(nCFe(sat, 2), primeiro + 1);
        sat.DesInicializar();
        // RTLD_NOLOAD loads nothing: it returns a handle only if the library is still in the
        // process. Null proves that DesInicializar let go of the last reference, so the next load
        // starts with fresh memory.
        EXPECT_EQ(dlopen(ZV_DLLSAT, RTLD_NOW | RTLD_NOLOAD), nullptr) << "library still loaded";
    }
    // A sale made in another process can continue the count only if the number is kept outside the
    // library's memory.
    const pid_t filho = fork();
    ASSERT_GE(filho, 0);
    if (filho == 0) {
        TFscSATDinamico_stdcall sat(&dono);
        sat.Inicializar();
        // _exit leaves without running destructors or the test framework's own ending, which
        // belong to the parent. The result travels in the exit status, because a failed
        // expectation in the child would not reach the parent.
        _exit(nCFe(sat, 3) == primeiro + 2 ? 0 : 1);
    }
    int status = 0;
    waitpid(filho, &status, 0);
    // False if a signal ended the child, in which case the exit status below would mean nothing.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    TFscSATDinamico_stdcall sat(&dono);
    sat.Inicializar();
    // The child's sale counts too: if the first number is 7, this process made 7 and 8, the child
    // 9, and this sale is 10.
    EXPECT_EQ(nCFe(sat, 4), primeiro + 3);
}

TEST_F(SATBiblioteca, CancelaSoAUltimaVendaUmaVez) {
    TFscSATDinamico_stdcall sat(&dono);
    sat.Inicializar();
    auto vender = [&](int sessao) {
        const auto f = campos(chamar(sessao, [&] { return sat.EnviarDadosVenda(dadosVenda()); }));
        // A refused sale gives an empty Id, which the assertion on ultima below catches.
        return f.size() > 8 ? f[8] : std::string();
    };
    // The Id to cancel goes both as an argument and inside the XML, in full with its "CFe" prefix.
    auto cancelar = [&](int sessao, const std::string &chCanc) {
        const std::string dados =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><CFeCanc><infCFe chCanc=\"" + chCanc +
            "\"><ide><CNPJ>16716114000172</CNPJ><signAC>SGR-SAT SISTEMA DE GESTAO E RETAGUARDA DO "
            "SAT</signAC>"
            "<numeroCaixa>001</numeroCaixa></ide><emit/><dest/><total/></infCFe></CFeCanc>";
        return campos(chamar(sessao, [&] { return sat.CancelarUltimaVenda(chCanc, dados); }));
    };
    const std::string anterior = vender(10);
    const std::string ultima = vender(11);
    ASSERT_FALSE(ultima.empty());

    // Only the latest sale can be cancelled. The refused attempt must leave that sale open to the
    // cancellation that follows.
    EXPECT_EQ(cancelar(12, anterior)[1], "07002");
    const auto ok = cancelar(13, ultima);
    ASSERT_EQ(ok[1], "07000");
    const std::string xml = zv::base::DecodificarBase64(ok[6]);
    EXPECT_EQ(atributo(xml, "infCFe", "chCanc"), ultima);
    // The cancellation is a document of its own, with its own Id and signature, and points to the
    // sale through chCanc.
    EXPECT_NE(atributo(xml, "infCFe", "Id"), ultima);
    EXPECT_TRUE(assinaturaConfere(xml, "infCFe"));
    TCFeCanc lido;
    lido.SetXMLString(xml);
    EXPECT_EQ(lido.infCFe.chCanc, ultima);
    EXPECT_EQ("CFe" + lido.infCFe.ID, ok[8]);
    // A sale already cancelled gets a code different from the 07002 of a sale that is not the
    // latest.
    EXPECT_EQ(cancelar(14, ultima)[1], "07007");
}

TEST_F(SATBiblioteca, CodigoDeAtivacaoErradoNemVaiAoDiario) {
    TFscSATDinamico_stdcall sat(&dono);
    sat.Inicializar();
    // The binding is already initialised at this point, so the change takes effect only because
    // the code is read from dono when a command is sent.
    dono.codigo = "senha-errada-99";
    const auto f = campos(chamar(20, [&] { return sat.EnviarDadosVenda(dadosVenda()); }));
    EXPECT_EQ(f[1], "06001");
    EXPECT_EQ(f[3], "Código de ativação inválido.");
    // The wrong code is refused with the command's own prefix: 06001 for a sale, 10001 for the
    // status.
    EXPECT_EQ(campos(chamar(21, [&] { return sat.ConsultarStatusOperacional(); }))[1], "10001");
    dono.codigo = "12345678";
    chamar(22, [&] { return sat.BloquearSAT(); });
    const std::string diarioTexto = lerArquivo(raiz / "estado/diario.txt");
    EXPECT_EQ(diarioTexto.find("senha-errada-99"), std::string::npos);
    EXPECT_EQ(diarioTexto.find("12345678"), std::string::npos);
    // The journal writes <atual> in place of the valid code, so an entry shows which code was
    // given without revealing it.
    EXPECT_EQ(diario().back(), "BloquearSAT|22|<atual>");
}

TEST_F(SATBiblioteca, ConsultarNumeroSessaoDevolveARespostaGuardada) {
    TFscSATDinamico_stdcall sat(&dono);
    sat.Inicializar();
    const std::string venda = chamar(300, [&] { return sat.EnviarDadosVenda(dadosVenda()); });
    const std::string status = chamar(301, [&] { return sat.ConsultarStatusOperacional(); });
    // The stored answer comes back unchanged, so it starts with session 300, the sale's, and not
    // with 302, the query's.
    EXPECT_EQ(chamar(302, [&] { return sat.ConsultarNumeroSessao(300); }), venda);
    EXPECT_EQ(chamar(303, [&] { return sat.ConsultarNumeroSessao(301); }), status);
    const auto nenhuma = campos(chamar(304, [&] { return sat.ConsultarNumeroSessao(999); }));
    // When nothing is stored the answer is the query's own and carries its session number, 304.
    EXPECT_EQ(nenhuma[0], "304");
    EXPECT_EQ(nenhuma[1], "11003");
    // The answers survive unloading the library.
    sat.DesInicializar();
    sat.Inicializar();
    EXPECT_EQ(chamar(305, [&] { return sat.ConsultarNumeroSessao(300); }), venda);
}

TEST_F(SATBiblioteca, StatusCom27Ou28Campos) {
    TFscSATDinamico_stdcall sat(&dono);
    sat.Inicializar();
    const auto completo = campos(chamar(40, [&] { return sat.ConsultarStatusOperacional(); }));
    ASSERT_EQ(completo.size(), 28u);
    EXPECT_EQ(completo[1], "10000");
    EXPECT_EQ(completo[5], "900004019");
    EXPECT_EQ(completo[13], "CONECTADO");
    EXPECT_EQ(completo[19], "00.08");
    // Scripts one shorter status answer. It applies to the next call only, so the third call is
    // back to 28 fields.
    falha("ConsultarStatusOperacional campos 27");
    const auto curto = campos(chamar(41, [&] { return sat.ConsultarStatusOperacional(); }));
    EXPECT_EQ(curto.size(), 27u);
    EXPECT_EQ(curto[1], "10000");
    EXPECT_EQ(campos(chamar(42, [&] { return sat.ConsultarStatusOperacional(); })).size(), 28u);
}

TEST_F(SATBiblioteca, FalhasRoteirizadasValemUmaVez) {
    TFscSATDinamico_stdcall sat(&dono);
    sat.Inicializar();
    auto venda = [&](int sessao) {
        return chamar(sessao, [&] { return sat.EnviarDadosVenda(dadosVenda()); });
    };
    auto xmlDaVenda = [](const std::string &resposta) {
        return zv::base::DecodificarBase64(campos(resposta)[6]);
    };
    auto legivel = [](const std::string &xml) {
        // The parse is meant to fail in one case below; the two NO flags keep libxml2's messages
        // about it out of the test output. xmlFreeDoc accepts the null document of a failed parse.
        xmlDoc *d = xmlReadMemory(xml.data(), int(xml.size()), nullptr, nullptr,
                                  XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
        xmlFreeDoc(d);
        return d != nullptr;
    };
    // One scripted failure line and the check run on the raw answer of the sale that follows it.
    struct Caso {
        const char *roteiro;
        std::function<void(const std::string &)> confere;
    };
    const Caso casos[] = {
        {"EnviarDadosVenda sessao-errada",
         [&](const std::string &r) {
             // The sale goes out as session 500 and the answer claims 501, so a caller can notice
             // the mismatch only by comparing the two.
             EXPECT_EQ(campos(r)[0], "501");
             // The equipment kept its true answer for the session sent.
             const auto guardada = campos(chamar(900, [&] { return sat.ConsultarNumeroSessao(500); }));
             EXPECT_EQ(guardada[0], "500");
             EXPECT_EQ(guardada[1], "06000");
         }},
        {"* sem-separador", [](const std::string &r) { EXPECT_EQ(r.find('|'), std::string::npos) << r; }},
        {"EnviarDadosVenda base64-invalido",
         [&](const std::string &r) { EXPECT_THROW(xmlDaVenda(r), zv::base::EConvertError); }},
        {"EnviarDadosVenda xml-invalido",
         [&](const std::string &r) { EXPECT_FALSE(legivel(xmlDaVenda(r))); }},
        {"EnviarDadosVenda nitem-invalido",
         [&](const std::string &r) { EXPECT_NE(xmlDaVenda(r).find("nItem=\"x\""), std::string::npos); }},
        {"EnviarDadosVenda sem-declaracao",
         [&](const std::string &r) { EXPECT_TRUE(xmlDaVenda(r).starts_with("<CFe>")); }},
        {"EnviarDadosVenda acentos",
         [](const std::string &r) {
             TFscSATResposta resp;
             resp.RetornoStr(r);
             EXPECT_EQ(resp.codigoDeRetorno(), 6000);
             EXPECT_TRUE(zv::base::Utf8Valido(resp.mensagemRetorno()));
             EXPECT_NE(resp.mensagemRetorno().find("Operação"), std::string::npos);
             EXPECT_EQ(resp.codigoSEFAZ(), 1);
             EXPECT_NE(resp.mensagemSEFAZ().find("ÇÃÕÉ"), std::string::npos);
         }},
        {"EnviarDadosVenda erro 06010|1999|Erro de validação do conteúdo.|1999|Rejeição: teste",
         [](const std::string &r) {
             // The scripted text follows the session number as it stands, so the whole answer can
             // be compared.
             EXPECT_EQ(r, "500|06010|1999|Erro de validação do conteúdo.|1999|Rejeição: teste");
         }},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.roteiro);
        // The failure has to be written before the sale, which uses it up. The sale of session 600
        // then shows that nothing is left over for the next row.
        falha(c.roteiro);
        c.confere(venda(500));
        // Spent: the next sale is a plain one.
        const auto seguinte = campos(venda(600));
        EXPECT_EQ(seguinte[0], "600");
        EXPECT_EQ(seguinte[1], "06000");
    }

    // 11003 to a recovery query, although the session's answer is stored.
    venda(700);
    falha("ConsultarNumeroSessao 11003");
    const auto recuperacao = campos(chamar(701, [&] { return sat.ConsultarNumeroSessao(700); }));
    EXPECT_EQ(recuperacao[0], "701");
    EXPECT_EQ(recuperacao[1], "11003");
    // The same query now finds the sale, so the 11003 was only the scripted answer and the stored
    // one was not lost.
    EXPECT_EQ(campos(chamar(702, [&] { return sat.ConsultarNumeroSessao(700); }))[1], "06000");

    falha("ConsultarSAT atraso 300");
    const auto inicio = std::chrono::steady_clock::now();
    EXPECT_EQ(campos(chamar(800, [&] { return sat.ConsultarSAT(); }))[1], "08000");
    // Only the lower bound is checked, as a busy machine may take longer. The steady clock is not
    // affected by changes to the system time.
    EXPECT_GE(std::chrono::steady_clock::now() - inicio, std::chrono::milliseconds(300));
}

TEST_F(SATBiblioteca, OrdemDosArgumentosNoDiario) {
    TFscSATDinamico_stdcall sat(&dono);
    sat.Inicializar();
    chamar(50, [&] { return sat.AtivarSAT(1, "11222333000181", 35); });
    // An entry holds the command, the session and the arguments in the order the library received
    // them, so two arguments swapped by the binding would show here.
    EXPECT_EQ(diario().back(), "AtivarSAT|50|1|<atual>|11222333000181|35");

    // ConsultarSAT takes no activation code, so the binding must not even ask the owner for one;
    // the counter proves it.
    dono.leiturasCodigo = 0;
    chamar(51, [&] { return sat.ConsultarSAT(); });
    EXPECT_EQ(diario().back(), "ConsultarSAT|51");
    EXPECT_EQ(dono.leiturasCodigo, 0);

    chamar(52, [&] { return sat.ConsultarNumeroSessao(50); });
    EXPECT_EQ(diario().back(), "ConsultarNumeroSessao|52|<atual>|50");
    chamar(53, [&] {
        // The two literals join into one 28-digit argument, the software house's CNPJ followed by
        // the issuer's.
        return sat.AssociarAssinatura("16716114000172"
                                      "11222333000181",
                                      "SGR-SAT SISTEMA DE GESTAO E RETAGUARDA DO SAT");
    });
    EXPECT_EQ(diario().back(),
              "AssociarAssinatura|53|<atual>|1671611400017211222333000181|assinatura(45 bytes)");

    // Without a code of its own the exchange goes with the code the application gives at that moment,
    // read once more for this call; the new code goes twice.
    const int antes = dono.leiturasCodigo;
    const auto troca =
        campos(chamar(54, [&] { return sat.TrocarCodigoDeAtivacao("", 1, "novo-codigo-42"); }));
    EXPECT_EQ(troca[1], "18000");
    EXPECT_EQ(dono.leiturasCodigo, antes + 1);
    // <c1> stands for a code other than the current one. It appears twice because the library
    // takes the new code and its confirmation, while the binding is given it once.
    EXPECT_EQ(diario().back(), "TrocarCodigoDeAtivacao|54|<atual>|1|<c1>|<c1>");

    // The equipment now wants the new code; each call reads the code anew.
    EXPECT_EQ(campos(chamar(55, [&] { return sat.EnviarDadosVenda(dadosVenda()); }))[1], "06001");
    dono.codigo = "novo-codigo-42";
    EXPECT_EQ(campos(chamar(56, [&] { return sat.EnviarDadosVenda(dadosVenda()); }))[1], "06000");
    EXPECT_EQ(lerArquivo(raiz / "estado/diario.txt").find("novo-codigo-42"), std::string::npos);
}

TEST_F(SATBiblioteca, DemaisComandos) {
    TFscSATDinamico_stdcall sat(&dono);
    sat.Inicializar();
    struct Caso {
        const char *codigo;
        std::function<std::string()> chamar;
    };
    // The order of the rows matters: blocking, the refused sale, unblocking and the accepted sale
    // depend on the state left by the row before.
    const Caso casos[] = {
        {"14000", [&] { return sat.AtualizarSoftwareSAT(); }},
        {"05000", [&] { return sat.ComunicarCertificadoICPBRASIL("MIIB"); }},
        {"12000", [&] { return sat.ConfigurarInterfaceDeRede("<config><senha>segredo</senha></config>"); }},
        {"08000", [&] { return sat.ConsultarSAT(); }},
        {"16000", [&] { return sat.BloquearSAT(); }},
        // A blocked equipment refuses sales until unblocked.
        {"06006", [&] { return sat.EnviarDadosVenda(dadosVenda()); }},
        {"17000", [&] { return sat.DesbloquearSAT(); }},
        {"06000", [&] { return sat.EnviarDadosVenda(dadosVenda()); }},
    };
    // The first row runs as session 61 and the eighth, the accepted sale, as 68. The query for
    // session 68 below relies on that, so adding or removing rows means changing it.
    int sessao = 60;
    for (const auto &c : casos) {
        SCOPED_TRACE(c.codigo);
        const auto f = campos(chamar(++sessao, c.chamar));
        EXPECT_EQ(f[0], std::to_string(sessao));
        EXPECT_EQ(f[1], c.codigo);
    }
    // The network settings sent above contain a password, which must not reach the journal.
    EXPECT_EQ(lerArquivo(raiz / "estado/diario.txt").find("segredo"), std::string::npos);

    // The end-to-end test signs a CF-e without spending a number.
    const auto teste = campos(chamar(70, [&] { return sat.TesteFimAFim(dadosVenda()); }));
    ASSERT_EQ(teste[1], "09000");
    // The signed XML is in field 5 here, not in field 6 as in the answer to a sale.
    const std::string xml = zv::base::DecodificarBase64(teste[5]);
    EXPECT_TRUE(assinaturaConfere(xml, "infCFe"));
    const auto depois = campos(chamar(71, [&] { return sat.EnviarDadosVenda(dadosVenda()); }));
    const auto antes = campos(chamar(72, [&] { return sat.ConsultarNumeroSessao(68); }));
    // The sale after the test has the number right after that of session 68, so the test in
    // between took none.
    EXPECT_EQ(std::stoi(depois[8].substr(34, 6)), std::stoi(antes[8].substr(34, 6)) + 1);

    // The log comes back as base64 in field 5 and must include the journal entry of the test made
    // as session 70.
    const auto logs = campos(chamar(73, [&] { return sat.ExtrairLogs(); }));
    ASSERT_EQ(logs[1], "15000");
    EXPECT_NE(zv::base::DecodificarBase64(logs[5]).find("TesteFimAFim|70|<atual>"), std::string::npos);
}

TEST_F(SATBiblioteca, ErrosDeCarga) {
    // Creates a new binding for each name, so no library stays loaded from one attempt to the
    // next. Returns the error text, or "iniciou" when initialising succeeds.
    auto erroAoIniciar = [&](const std::string &nome) {
        dono.nomeDLL = nome;
        TFscSATDinamico_stdcall sat(&dono);
        try {
            sat.Inicializar();
        } catch (const EFscSATErro &e) {
            return std::string(e.what());
        }
        return std::string("iniciou");
    };
    // One missing function is enough to refuse the library at start, and the message names it.
    EXPECT_EQ(erroAoIniciar(ZV_DLLSAT_SEM_EXTRAIRLOGS),
              std::string("Erro ao carregar a função: ExtrairLogs na Biblioteca: ") +
                  ZV_DLLSAT_SEM_EXTRAIRLOGS);
    // A name with a folder is checked as a file first and gives a message of its own. The bare
    // name below fails instead at AssociarAssinatura.
    EXPECT_EQ(erroAoIniciar(raiz / "SAT/dllsat.so"), "Arquivo não encontrado: " + (raiz / "SAT/dllsat.so"));
    // A bare name is looked for in the program folder only.
    EXPECT_EQ(erroAoIniciar("dllsat.so"),
              "Erro ao carregar a função: AssociarAssinatura na Biblioteca: dllsat.so");
    std::filesystem::create_directories(raiz / "PDV");
    // The copy must come after the failing attempt: the same bare name fails before it and starts
    // once the file is in the PDV folder. The Windows path below is expected to start as well.
    std::filesystem::copy_file(ZV_DLLSAT, raiz / "PDV/dllsat.so");
    EXPECT_EQ(erroAoIniciar("dllsat.so"), "iniciou");
    EXPECT_EQ(erroAoIniciar("C:\\Zorvanatec\\PDV\\dllsat.so"), "iniciou");
}

TEST(SATStandIn, ExportaAsQuinzeFuncoesApenas) {
    std::string saida;
    {
        // Lists only the symbols the library itself defines and exports; those it imports are left
        // out.
        FILE *p = popen((std::string("nm -D --defined-only ") + ZV_DLLSAT).c_str(), "r");
        ASSERT_NE(p, nullptr);
        char buf[256];
        while (fgets(buf, sizeof buf, p))
            saida += buf;
        pclose(p);
    }
    std::vector<std::string> nomes;
    std::istringstream linhas(saida);
    // Each line of nm has three words here: address, type and name.
    for (std::string endereco, tipo, nome; linhas >> endereco >> tipo >> nome;)
        nomes.push_back(nome);
    // Sorting makes the comparison independent of nm's order, so the expected list must stay in
    // the same byte order.
    std::sort(nomes.begin(), nomes.end());
    const std::vector<std::string> esperado{"AssociarAssinatura",
                                            "AtivarSAT",
                                            "AtualizarSoftwareSAT",
                                            "BloquearSAT",
                                            "CancelarUltimaVenda",
                                            "ComunicarCertificadoICPBRASIL",
                                            "ConfigurarInterfaceDeRede",
                                            "ConsultarNumeroSessao",
                                            "ConsultarSAT",
                                            "ConsultarStatusOperacional",
                                            "DesbloquearSAT",
                                            "EnviarDadosVenda",
                                            "ExtrairLogs",
                                            "TesteFimAFim",
                                            "TrocarCodigoDeAtivacao"};
    // The lists must match exactly, so an extra exported symbol fails the test just as a missing
    // one does.
    EXPECT_EQ(nomes, esperado);
}
