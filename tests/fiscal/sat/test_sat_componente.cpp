// The SAT component against the SAT stand-in, loaded by path as the program loads its library.

#include "DonoSATTeste.h"
#include "ExemploCFe.h"
#include "TempDir.h"
#include "fiscal/base/datahora.h"
#include "fiscal/base/texto.h"
#include "fiscal/sat/FscSAT.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <set>
#include <sstream>

using namespace zv::sat;
namespace fs = std::filesystem;

namespace {

// Reads the file in binary mode so that \r\n and the bytes of the document compare exactly. A file
// that cannot be opened gives an empty string, which callers looking for content see as a failed
// check.
std::string lerArquivo(const std::string &caminho) {
    std::ifstream in(caminho, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Every file under a folder, by path.
std::vector<std::string> arquivos(const std::string &pasta) {
    // A folder that does not exist gives an empty list, so a test can expect "nothing archived"
    // before the folder was ever made. The order of the entries is not defined; callers take the
    // first one only after checking that there is exactly one.
    std::vector<std::string> r;
    std::error_code ec;
    if (fs::exists(pasta))
        for (const auto &e : fs::recursive_directory_iterator(pasta, ec))
            if (e.is_regular_file())
                r.push_back(e.path().string());
    return r;
}

// Returns the message of the SAT error raised by f, or a marker text when none is raised, so one
// EXPECT_EQ checks both that it fails and how. Other exception types pass through and fail the
// test.
template <class F> std::string erroDe(F &&f) {
    try {
        f();
    } catch (const EFscSATErro &e) {
        return e.what();
    }
    return "<nenhum erro>";
}

// The smallest concrete receipt: it prints nothing and counts how often the base class got as far
// as printing.
class Receptor : public TFscSATExtratoClass {
public:
    int impressos = 0;

protected:
    void Imprimir() override { ++impressos; }
};

class SATComponente : public ::testing::Test {
protected:
    zv::test::TempDir raiz;
    zv::test::ScopedEnv home{"ZORVANA_HOME", raiz.path()};
    zv::test::ScopedEnv pasta{"ZV_DLLSAT_PASTA", raiz / "estado"};
    TFscSAT sat;
    // Numbers still to be handed out by the handler that sessoesFixas installs.
    std::vector<int> sessoesDadas;

    void SetUp() override {
        // The folder has to exist first, since an output stream creates the file but not its
        // folder. The stream is a temporary and closes at the end of its statement, so the
        // contents are on disk before the library is loaded.
        fs::create_directories(raiz / "estado");
        std::ofstream(raiz / "estado/estado.ini") << "cnpjSoftwareHouse=16716114000172\n"
                                                     "cnpjEmitente=11222333000181\n"
                                                     "signAC=SGR-SAT SISTEMA DE GESTAO E RETAGUARDA DO SAT\n";
        sat.Modelo(satDinamico_stdcall);
        sat.NomeDLL(ZV_DLLSAT);
        sat.ArqLOG = raiz / "LogSAT.txt";
        sat.ArqSessoes = raiz / "SessoesSAT.txt";
        // With this on, an answer carrying another session number starts a recovery query or
        // raises; one test turns it off to see the mismatch merely logged.
        sat.ValidarNumeroSessaoResposta = true;
        sat.Config().infCFe_versaoDadosEnt = 0.07;
        sat.Config().EhUTF8(true);
        auto &a = sat.ConfigArquivos();
        a.SalvarCFe = a.SalvarCFeCanc = a.SalvarEnvio = true;
        // Year and month levels together give folders such as SAT/Transmitidas/2024/05.
        a.SepararPorAno = true;
        a.SepararPorMes(true);
        a.PastaCFeVenda(raiz / "SAT/Transmitidas");
        a.PastaCFeCancelamento(raiz / "SAT/Cancelamentos");
        a.PastaEnvio(raiz / "SAT/Enviadas");
        // A blank prefix is kept as given and not replaced by the defaults "AD" and "ADC", so
        // archived names begin with a space. That is why the expected paths below contain "/ "
        // before the key.
        a.PrefixoArqCFe = a.PrefixoArqCFeCanc = " ";
        // The log tests search for this very code to prove that it was not written there.
        sat.OnGetcodigoDeAtivacao = [](std::string &c) { c = "12345678"; };
    }

    // Builds the sale in a document of its own, so what later stands in sat.CFe() was put there by
    // the component and not by the test.
    std::string dadosVenda() {
        TCFe cfe;
        exemplo::PreencherCFe(cfe);
        return cfe.GerarXML(true);
    }
    // Queues one failure as a function name followed by its kind. Lines are appended, so several
    // can be waiting. The tests count on a line striking a single call: after a mismatch the next
    // sale is expected to go through.
    void falha(const std::string &linha) {
        std::ofstream(raiz / "estado/falhas.txt", std::ios::app) << linha << "\n";
    }
    // Counts by the start of the line, so the arguments after the name do not matter. Without a
    // journal the result is 0.
    int chamadas(const std::string &funcao) {
        std::ifstream in(raiz / "estado/diario.txt");
        int n = 0;
        for (std::string l; std::getline(in, l);)
            n += l.starts_with(funcao);
        return n;
    }
    std::string log() { return lerArquivo(raiz / "LogSAT.txt"); }
    // Sessions handed out in order, so the numbers in messages are known.
    void sessoesFixas(std::vector<int> s) {
        sessoesDadas = std::move(s);
        // Each number drawn is removed from the front. The list must hold enough numbers for the
        // whole test, counting the one a recovery query draws for itself, because front() on an
        // empty vector is undefined.
        sat.OnGetNumeroSessao = [this](int &n) {
            n = sessoesDadas.front();
            sessoesDadas.erase(sessoesDadas.begin());
        };
    }
};

} // namespace

TEST(SATComponenteModelo, ModelosENomeDaBiblioteca) {
    zv::test::TempDir raiz;
    TFscSAT sat;
    // Without a model there is no driver to start, so this fails before a library is looked for.
    EXPECT_EQ(erroDe([&] { sat.Inicializar(); }), "Modelo de SAT não definido");
    EXPECT_EQ(erroDe([&] { sat.Modelo(satDinamico_cdecl); }),
              "Modelo de SAT não suportado: use satDinamico_stdcall");
    EXPECT_EQ(erroDe([&] { sat.Modelo(mfe_Integrador_XML); }),
              "Componente FscIntegrador não atribuido a FscSAT");
    // The refused models left the former value in place.
    EXPECT_EQ(sat.Modelo(), satNenhum);
    EXPECT_EQ(erroDe([&] { sat.ConsultarSAT(); }), "FscSAT não foi inicializado corretamente");

    // A folder, with or without a slash at its end, is completed with SAT.so; the second form is
    // recognised because raiz exists as a folder. Any other path is only trimmed.
    sat.NomeDLL(raiz.path() + "/");
    EXPECT_EQ(sat.NomeDLL(), raiz.path() + "/SAT.so");
    sat.NomeDLL("  " + raiz.path() + "  ");
    EXPECT_EQ(sat.NomeDLL(), raiz.path() + "/SAT.so");
    sat.NomeDLL(" /opt/sat/libsat.so ");
    EXPECT_EQ(sat.NomeDLL(), "/opt/sat/libsat.so");

    sat.Modelo(satDinamico_stdcall);
    sat.NomeDLL(ZV_DLLSAT);
    sat.Config().infCFe_versaoDadosEnt = 0.08;
    sat.Inicializar();
    // Once started, the component holds the driver of the current model, so the model is locked.
    EXPECT_EQ(erroDe([&] { sat.Modelo(satNenhum); }), "Não é possível mudar o Modelo com o SAT Inicializado");
}

TEST_F(SATComponente, VendaArquivadaComCopiaEnviadaELog) {
    int mudancas = 0;
    sat.OnAguardandoRespostaChange = [&] { ++mudancas; };
    sat.Inicializar();
    sat.InicializaCFe();
    EXPECT_EQ(sat.CFe().ide.modelo, 59);
    const std::string resposta = sat.EnviarDadosVenda(dadosVenda());
    ASSERT_EQ(sat.Resposta().codigoDeRetorno(), 6000) << resposta;
    // One change when the component starts waiting for the answer and one when it stops.
    EXPECT_EQ(mudancas, 2);
    EXPECT_FALSE(sat.AguardandoResposta());
    const std::string id = sat.CFe().infCFe.ID;
    // The key is kept without its "CFe" prefix, hence 44 characters; the file names below rely on
    // that length.
    ASSERT_EQ(id.size(), 44u);

    // The folder follows the emission date of the document and not the day of the test, so it is
    // computed from the document that came back.
    const std::string mes = zv::base::FormatarDataHora("yyyy/mm", sat.CFe().ide.dEmi());
    const std::string arquivado = raiz / ("SAT/Transmitidas/" + mes + "/ " + id + ".xml");
    ASSERT_TRUE(fs::exists(arquivado)) << arquivado;
    // The archived file must equal the XML as received; writing it out again from the parsed
    // fields could change its text.
    EXPECT_EQ(lerArquivo(arquivado), sat.CFe().XMLOriginal());

    const auto enviados = arquivos(raiz / "SAT/Enviadas");
    ASSERT_EQ(enviados.size(), 1u);
    const std::string nome = fs::path(enviados[0]).filename().string();
    // The name of the sent copy is the blank prefix, fourteen digits, the session padded to six
    // digits and "-env".
    EXPECT_TRUE(std::regex_match(
        nome, std::regex(" \\d{14}-" + zv::base::InteiroComZeros(sat.numeroSessao(), 6) + "-env\\.xml")))
        << nome;

    // The sale screen ends the command once more: nothing is fetched again.
    sat.FinalizaComando("FIm");
    // "FIm" has no bars, so it parses as an answer without a code and becomes the message as a
    // whole. Its session is 0, yet no recovery starts, because no command is waiting.
    EXPECT_EQ(sat.Resposta().codigoDeRetorno(), 0);
    EXPECT_EQ(sat.Resposta().mensagemRetorno(), "FIm");
    EXPECT_EQ(chamadas("ConsultarNumeroSessao"), 0);

    const std::string l = log();
    EXPECT_NE(l.find(" - Resposta:FIm\r\n"), std::string::npos);
    EXPECT_NE(l.find("  Tempo de Processamento: "), std::string::npos);
    EXPECT_NE(l.find("  Gravando XML Venda recebido: "), std::string::npos);
    // Each physical line has to open with date and time down to milliseconds, so a multi-line text
    // written into the log as it stands would fail here.
    std::istringstream linhas(l);
    for (std::string linha; std::getline(linhas, linha);)
        EXPECT_TRUE(std::regex_search(linha, std::regex(R"(^\d\d/\d\d/\d\d \d\d:\d\d:\d\d:\d{3} - )")))
            << linha;
    EXPECT_EQ(l.find("12345678"), std::string::npos) << "activation code in the log";

    // The last sale cancelled from the document in memory.
    sat.CancelarUltimaVenda();
    ASSERT_EQ(sat.Resposta().codigoDeRetorno(), 7000) << sat.RespostaComando();
    EXPECT_EQ(sat.CFeCanc().infCFe.ID.size(), 44u);
    EXPECT_EQ(arquivos(raiz / "SAT/Cancelamentos").size(), 1u);
    // The copy of the sale sent earlier plus that of the cancellation.
    EXPECT_EQ(arquivos(raiz / "SAT/Enviadas").size(), 2u);
}

// Traced: the sale goes out as session 100 and its answer carries another number. The component
// draws 200 and asks the device for the answer of session 100, which comes back as "100|06000|..."
// and is then handled as the answer of the sale itself.
TEST_F(SATComponente, SessaoTrocadaRecuperadaUmaVez) {
    sessoesFixas({100, 200, 300, 400});
    sat.Inicializar();
    falha("EnviarDadosVenda sessao-errada");
    const std::string resposta = sat.EnviarDadosVenda(dadosVenda());
    EXPECT_EQ(sat.Resposta().codigoDeRetorno(), 6000);
    EXPECT_TRUE(resposta.starts_with("100|06000|")) << resposta;
    EXPECT_EQ(chamadas("ConsultarNumeroSessao"), 1);
    // Two answers were received for this sale, but a single document may be archived.
    EXPECT_EQ(arquivos(raiz / "SAT/Transmitidas").size(), 1u);
    EXPECT_NE(log().find("   Sessao [100] recuperada com sucesso"), std::string::npos);
    EXPECT_NE(log().find("   Consultando Sessao [100], tentativa: 1"), std::string::npos);

    // The recovery is over: the sale's own end of command queries nothing.
    sat.FinalizaComando("FIm");
    EXPECT_EQ(chamadas("ConsultarNumeroSessao"), 1);
    EXPECT_EQ(arquivos(raiz / "SAT/Transmitidas").size(), 1u);
}

TEST_F(SATComponente, FalhasDeSessao) {
    struct Caso {
        const char *nome;
        std::vector<std::string> falhas;
        std::string erro;
    };
    // In the first row the sale goes out as 100 and the query as 200; the query is answered as
    // 201, and a recovery is not itself recovered, so the error names the query's numbers. In the
    // second the query is answered with 11003, and the error names the lost session 100.
    const std::vector<Caso> casos{
        {"duas trocas",
         {"EnviarDadosVenda sessao-errada", "ConsultarNumeroSessao sessao-errada"},
         "ERRO: Sessao retornada pelo SAT [201], diferente da enviada [200]."},
        {"sessao desconhecida",
         {"EnviarDadosVenda sessao-errada", "ConsultarNumeroSessao 11003"},
         "ERRO: SAT nao respondeu a sessao [100]"},
    };
    // One component serves both rows, so a recovery state left behind by the first would disturb
    // the second.
    sat.Inicializar();
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        // Starts the numbers again, so that both rows can expect the same ones in their messages.
        sessoesFixas({100, 200, 300, 400, 500});
        for (const auto &f : c.falhas)
            falha(f);
        EXPECT_EQ(erroDe([&] { sat.EnviarDadosVenda(dadosVenda()); }), c.erro);
        EXPECT_FALSE(sat.AguardandoResposta());
        // The failed recovery leaves no count behind: the next command's own mismatch is recovered.
        falha("EnviarDadosVenda sessao-errada");
        EXPECT_NO_THROW(sat.EnviarDadosVenda(dadosVenda()));
        // The failed sale used 100 and 200, so the next sale is session 300 and its query draws
        // 400.
        EXPECT_NE(log().find("   Sessao [300] recuperada com sucesso"), std::string::npos);
        sat.FinalizaComando("FIm");
        // Removes the log so that the search for session 300 in the next row cannot find the line
        // written by this one.
        std::filesystem::remove(raiz / "LogSAT.txt");
    }
}

TEST_F(SATComponente, ComandoDentroDeOutroEOcupado) {
    // 4711 is for the first sale and 4712 for the one that throws. The refused inner command must
    // be turned away before a number is drawn, or the list would run out.
    sessoesFixas({4711, 4712});
    sat.Inicializar();
    std::string erro;
    // The handler runs while the sale is still waiting, which is the moment a second command has
    // to be refused. It leaves the answer empty, so the library is called afterwards and the sale
    // ends with 6000.
    sat.OnEnviarDadosVenda = [&](const std::string &, std::string &) {
        erro = erroDe([&] { sat.ConsultarSAT(); });
    };
    sat.EnviarDadosVenda(dadosVenda());
    EXPECT_EQ(erro, "SAT ocupado!\r\nAguardando resposta da sessão 4711");
    EXPECT_EQ(sat.Resposta().codigoDeRetorno(), 6000);
    EXPECT_FALSE(sat.AguardandoResposta());

    // A library call that raises still ends the command.
    sat.OnEnviarDadosVenda = [](const std::string &, std::string &) { throw EFscSATErro("sem comunicação"); };
    // The exception reaches the caller with its own text, and the waiting state is still lifted;
    // otherwise later commands would be refused as busy.
    EXPECT_EQ(erroDe([&] { sat.EnviarDadosVenda(dadosVenda()); }), "sem comunicação");
    EXPECT_FALSE(sat.AguardandoResposta());
}

TEST_F(SATComponente, CFeIlegivelOuComChaveHostilFicaEmQuarentena) {
    struct Caso {
        const char *nome;
        std::string xml; // answered by the handler; empty: the stand-in's faulty answer
        const char *falha;
        const char *guardado; // in the file set aside: the decoded CF-e, or the whole answer
    };
    // The three rows fail at different depths: the document decodes but an item cannot be read,
    // the content does not decode at all, or the document reads well but its key holds path parts
    // and must not become a file name.
    const std::vector<Caso> casos{
        {"item ilegível", "", "EnviarDadosVenda nitem-invalido", "<CFe"},
        {"conteúdo que não é base64", "", "EnviarDadosVenda base64-invalido", "|06000|"},
        {"chave com caminho",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><CFe><infCFe Id=\"CFe../../../fora\" versao=\"0.07\">"
         "<ide><dEmi>20240102</dEmi><hEmi>101010</hEmi></ide><emit><CNPJ>11222333000181</CNPJ></emit>"
         "</infCFe></CFe>",
         nullptr, "<CFe"},
    };
    sat.Inicializar();
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        // Empties the folder so that the single file expected below belongs to this row.
        fs::remove_all(raiz / "SAT/Transmitidas");
        if (c.falha)
            falha(c.falha);
        // Drops the handler of an earlier row, so that a row without its own xml is answered by
        // the library.
        sat.OnEnviarDadosVenda = nullptr;
        if (!c.xml.empty())
            sat.OnEnviarDadosVenda = [&](const std::string &, std::string &r) {
                // The current session goes in front because validation is on and another number
                // would start a recovery. The document travels in field 6 as base64, and field 8,
                // where the key belongs, holds just "CFe", so this row offers no key for the name.
                r = std::to_string(sat.numeroSessao()) + "|06000|0000|Emitido com sucesso|||" +
                    zv::base::CodificarBase64(c.xml) + "|20240102101010|CFe|0.00||";
            };
        const std::string erro = erroDe([&] { sat.EnviarDadosVenda(dadosVenda()); });
        EXPECT_TRUE(erro.starts_with("CFe retornado pelo SAT ilegível")) << erro;
        const auto guardados = arquivos(raiz / "SAT/Transmitidas");
        ASSERT_EQ(guardados.size(), 1u);
        EXPECT_NE(guardados[0].find("quarentena-Venda-"), std::string::npos) << guardados[0];
        // The component tells the caller where the document was set aside, so it can be found
        // without a search.
        EXPECT_EQ(sat.ArquivoQuarentena(), guardados[0]);
        EXPECT_NE(lerArquivo(guardados[0]).find(c.guardado), std::string::npos);
        // Named by the answer's key when it has one.
        if (c.falha) {
            // Field 8 holds "CFe" followed by the key; substr(3) leaves the digits used in the
            // file name.
            const std::string chave = sat.Resposta().RetornoLst().at(8).substr(3);
            EXPECT_NE(guardados[0].find("quarentena-Venda-" + chave + "-"), std::string::npos)
                << guardados[0];
        }
        // The path parts in the key must not have led to a file above the archive folder.
        EXPECT_FALSE(fs::exists(raiz / "fora.xml"));
    }
}

TEST_F(SATComponente, SegredosMascaradosNoLog) {
    sat.Inicializar();
    // Both codes are masked in the logged call while the option between them stays readable.
    sat.TrocarCodigoDeAtivacao("12345678", 1, "novoSegredo9");
    // Here the secrets sit inside an XML argument, so the log has to mask the contents of senha
    // and proxy_senha rather than a whole argument.
    sat.ConfigurarInterfaceDeRede(
        "<?xml version=\"1.0\"?><config><tipoInter>ETHE</tipoInter><tipoLan>PPPoE</tipoLan>"
        "<usuario>u</usuario><senha>senhaRede7</senha><proxy>1</proxy>"
        "<proxy_senha>senhaProxy7</proxy_senha></config>");
    const std::string l = log();
    EXPECT_NE(l.find("TrocarCodigoDeAtivacao(********, 1, ******** )"), std::string::npos);
    for (const char *segredo : {"12345678", "novoSegredo9", "senhaRede7", "senhaProxy7"})
        EXPECT_EQ(l.find(segredo), std::string::npos) << segredo;
}

TEST_F(SATComponente, SessoesNaoSeRepetemEntreExecucoes) {
    sat.Inicializar();
    // A set drops duplicates, so 30 entries after 30 commands prove that no number came twice.
    std::set<int> vistas;
    for (int i = 0; i < 30; ++i) {
        sat.ConsultarSAT();
        vistas.insert(sat.numeroSessao());
    }
    EXPECT_EQ(vistas.size(), 30u);
    // A new run reads the numbers used and keeps them out of its draw; the file holds the last ones.
    std::ofstream(raiz / "SessoesSAT.txt", std::ios::trunc) << [] {
        std::string s;
        for (int i = 0; i < 1500; ++i)
            s += std::to_string(i) + "\n";
        return s;
    }();
    // A second component plays the part of a new run: it knows the used numbers only through the
    // file.
    TFscSAT outro;
    outro.Modelo(satDinamico_stdcall);
    outro.NomeDLL(ZV_DLLSAT);
    outro.ArqSessoes = raiz / "SessoesSAT.txt";
    outro.Inicializar();
    outro.ConsultarSAT();
    std::ifstream in(raiz / "SessoesSAT.txt");
    std::vector<int> guardadas;
    for (int n; in >> n;)
        guardadas.push_back(n);
    ASSERT_EQ(guardadas.size(), TFscSAT::kSessoesGuardadas);
    // After the command there are 1501 numbers, and 1000 of them are kept: 501 to 1499 are 999,
    // and the new one at the end makes 1000.
    EXPECT_EQ(guardadas.front(), 501);
    EXPECT_EQ(guardadas.back(), outro.numeroSessao());
    // The run started with the last 1000 numbers, 500 to 1499, barred from its draw. Those from 0
    // to 499 had already dropped out and may be used again.
    EXPECT_TRUE(outro.numeroSessao() < 500 || outro.numeroSessao() >= 1500) << outro.numeroSessao();
}

TEST_F(SATComponente, StatusVersaoEExtracaoDeLogs) {
    // The fields shared by both forms, 0 to 21, closed by a bar. Field 19 holds the layout version
    // "00.08"; the forms differ from field 22 on.
    const std::string base27 =
        "1|10000|0000|Resposta com Sucesso||900004019|IPFIX|10.0.0.5|00:11:22:33:44:55|"
        "255.255.255.0|10.0.0.1|8.8.8.8|8.8.4.4|CONECTADO|MEDIO|1 GB|100 MB|20240102101010|"
        "01.00.00|00.08|000123|35240111222333000181599000040190000011234560|";
    // Fields counted from 0: 27 carry no LISTA_FINAL, 28 do.
    std::string resposta = base27 + "20240102101010|20240102101010|20230101000000|20280101000000|1";
    // The handler holds resposta by reference, so assigning a new text below changes the next
    // answer. It puts the current session in place of the leading "1", without which validation
    // would see a foreign session.
    sat.OnConsultaStatusOperacional = [&](std::string &r) {
        r = std::to_string(sat.numeroSessao()) + resposta.substr(resposta.find('|'));
    };
    // With the version at 0, starting the component asks the device for its status and takes the
    // version from there: "00.08" becomes 0.08. A version already set is left alone.
    sat.Config().infCFe_versaoDadosEnt = 0;
    sat.Inicializar();
    EXPECT_DOUBLE_EQ(sat.Config().infCFe_versaoDadosEnt, 0.08);
    EXPECT_EQ(sat.Status().LISTA_FINAL, "");
    // The state arrives here as the digit "1" and in the longer answer as a name; both forms have
    // to be understood.
    EXPECT_EQ(sat.Status().ESTADO_OPERACAO, opBLOQUEIO_SEFAZ);
    EXPECT_EQ(sat.Status().NIVEL_BATERIA, batMEDIO);
    EXPECT_EQ(sat.Rede().tipoLan, lanIPFIX);
    EXPECT_EQ(sat.Rede().lanDNS2, "8.8.4.4");

    resposta = base27 +
               "35240111222333000181599000040190000099999999|20240102101010|20240102101010|20230101000000|"
               "20280101000000|BLOQUEIO_AUTONOMO";
    // The device reports 0.08, less than the 0.09 asked for. The error comes after the status was
    // read, so the checks below can use the new values.
    EXPECT_EQ(erroDe([&] { sat.VerificarVersaoSAT(0.09); }),
              "VerificarVersaoSAT: SAT não suporta a versão [0.09]");
    EXPECT_EQ(sat.Status().LISTA_FINAL, "35240111222333000181599000040190000099999999");
    EXPECT_EQ(sat.Status().ESTADO_OPERACAO, opBLOQUEIO_AUTONOMO);
    // The extra list moves the later fields up by one, so the expiry date is in field 26 instead
    // of 25. Read at the old place it would give 2023.
    EXPECT_EQ(zv::base::FormatarDataHora("yyyy", sat.Status().CERT_VENCIMENTO), "2028");
    // Gives the status query back to the library.
    sat.OnConsultaStatusOperacional = nullptr;

    std::vector<std::string> linhas;
    sat.ExtrairLogs(linhas);
    EXPECT_EQ(sat.Resposta().codigoDeRetorno(), 15000) << sat.RespostaComando();
    EXPECT_FALSE(linhas.empty());
    sat.ExtrairLogs(raiz / "logs.txt");
    EXPECT_FALSE(lerArquivo(raiz / "logs.txt").empty());
    // The name is trimmed before the check, so a blank counts as no name.
    EXPECT_EQ(erroDe([&] { sat.ExtrairLogs(std::string(" ")); }),
              "Nome para Arquivo de Log não especificado");
}

TEST_F(SATComponente, ImpressaoEAlertasDoEscritor) {
    EXPECT_EQ(erroDe([&] { sat.ImprimirExtrato(); }), "Nenhum componente \"FscSATExtrato\" associado");
    {
        // The inner scope ends the life of the receipt while the component lives on. Its
        // destructor has to undo the link, or sat would keep a pointer to a destroyed object.
        Receptor r;
        r.FscSAT(&sat);
        EXPECT_EQ(sat.Extrato(), &r);
        // A receipt is linked now, so the check moves on to the document, which has not been
        // loaded yet.
        EXPECT_EQ(erroDe([&] { sat.ImprimirExtrato(); }), "Nenhum CFe carregado na memória");
        EXPECT_EQ(erroDe([&] { sat.ImprimirExtratoCancelamento(); }),
                  "Nenhum CFeCanc ou CFe carregado na memória");
    }
    EXPECT_EQ(sat.Extrato(), nullptr);

    sat.Inicializar();
    // Fills the component's own document, since EnviarDadosVenda without arguments builds its XML
    // from it.
    exemplo::PreencherCFe(sat.CFe());
    // A 25-character field name is expected to draw an alert from the writer. The alert goes to
    // the log and does not stop the sale.
    sat.CFe().InfAdic.obsFisco.New().xCampo = std::string(25, 'X');
    sat.EnviarDadosVenda();
    EXPECT_NE(log().find("  Alerta: "), std::string::npos);
}

// The receipt takes its documents from the arguments or from its component, and only a SAT component.
TEST_F(SATComponente, ExtratoDocumentosEVinculo) {
    Receptor r;
    EXPECT_EQ(erroDe([&] { r.ImprimirExtrato(); }), "Componente FscSAT não atribuído");
    // The sale alone is not enough for a cancellation receipt, and without a component there is
    // nowhere to get the cancellation from.
    EXPECT_EQ(erroDe([&] { r.ImprimirExtratoCancelamento(&sat.CFe()); }), "Componente FscSAT não atribuído");
    TCFe avulso;
    // With the document given as an argument no component is needed.
    r.ImprimirExtratoResumido(&avulso);
    EXPECT_EQ(r.CFe(), &avulso);
    EXPECT_EQ(r.LayOut(), lResumido);
    // Still one: the two refused calls above ended before printing.
    EXPECT_EQ(r.impressos, 1);

    // This owner is good enough for the settings classes but is not a TFscSAT, so the link is
    // refused at run time.
    satteste::DonoSAT outro;
    EXPECT_EQ(erroDe([&] { r.FscSAT(&outro); }), "FscSATExtrato.SAT deve ser do tipo TFscSAT");
    r.FscSAT(&sat);
    r.ImprimirExtratoCancelamento();
    EXPECT_EQ(r.CFe(), &sat.CFe());
    EXPECT_EQ(r.CFeCanc(), &sat.CFeCanc());
    EXPECT_EQ(r.LayOut(), lCancelamento);
    // Unlinking from the receipt's side also clears the pointer held by the component.
    r.FscSAT(nullptr);
    EXPECT_EQ(sat.Extrato(), nullptr);

    // A sale of 10.50 without a consumer document.
    const auto quando = zv::base::CodificarDataHora(2026, 12, 14, 15, 30, 5);
    // The parts are joined with bars: key, date and time as 20261214153005, the value with two
    // decimals, the consumer document and the signature. A blank document is trimmed to nothing
    // but keeps its place between the bars.
    EXPECT_EQ(TFscSATExtratoClass::CalcularConteudoQRCode("35261211222333000181599000040190000015613490",
                                                          quando, 10.5, "  ", "QRSIG=="),
              "35261211222333000181599000040190000015613490|20261214153005|10.50||QRSIG==");
}

TEST_F(SATComponente, TesteFimAFimArquivadoComoTeste) {
    sessoesFixas({321});
    sat.Inicializar();
    const std::string resposta = sat.TesteFimAFim(dadosVenda());
    ASSERT_EQ(sat.Resposta().codigoDeRetorno(), 9000) << resposta;
    ASSERT_EQ(sat.CFe().infCFe.ID.size(), 44u);
    bool enviado = false, recebido = false;
    // Searches the whole SAT folder, because the sent copy and the received document are kept
    // under different folders.
    for (const auto &a : arquivos(raiz / "SAT")) {
        const std::string nome = fs::path(a).filename().string();
        // Session 321 is padded to 000321, and "-teste" keeps the trial apart from real sales in
        // the names.
        enviado |= nome.ends_with("-000321-teste-env.xml");
        recebido |= nome == " " + sat.CFe().infCFe.ID + "-teste.xml";
    }
    EXPECT_TRUE(enviado);
    EXPECT_TRUE(recebido);
    EXPECT_NE(log().find("  Gravando XML TesteFimAFim recebido: "), std::string::npos);
}

TEST_F(SATComponente, RespostaConvertidaMensagemSEFAZESessaoSemValidacao) {
    sessoesFixas({10, 20});
    // Replaces the UTF-8 setting made in SetUp, so the bytes of the answer below are converted
    // from code page 1252 before the fields are read.
    sat.Config().PaginaDeCodigo = 1252;
    sat.ValidarNumeroSessaoResposta = false;
    std::vector<std::pair<int, std::string>> mensagens;
    sat.OnMensagemSEFAZ = [&](int c, const std::string &m) { mensagens.emplace_back(c, m); };
    sat.OnEnviarDadosVenda = [](const std::string &, std::string &r) {
        // The literal is split after \xFA because a hexadecimal escape takes in as many hex digits
        // as follow, and the "d" of "do." is one.
        r = "11|06010|1999|Erro de valida\xE7\xE3o do conte\xFA"
            "do.|1999|Rejei\xE7\xE3o: CNPJ inv\xE1lido";
    };
    sat.Inicializar();
    sat.EnviarDadosVenda(dadosVenda());
    EXPECT_EQ(sat.Resposta().mensagemRetorno(), "Erro de validação do conteúdo.");
    ASSERT_EQ(mensagens.size(), 1u);
    // Code and text are those of fields 4 and 5, already converted when the handler is called.
    EXPECT_EQ(mensagens[0], std::make_pair(1999, std::string("Rejeição: CNPJ inválido")));
    // Without validation a foreign session is only logged.
    EXPECT_NE(log().find("   ERRO: Sessao retornada pelo SAT [11], diferente da enviada [10]."),
              std::string::npos);
    EXPECT_EQ(chamadas("ConsultarNumeroSessao"), 0);
    // 6010 is a rejection, so there is no document to archive.
    EXPECT_TRUE(arquivos(raiz / "SAT/Transmitidas").empty());
}

TEST_F(SATComponente, DocumentosPreenchidosDaConfiguracao) {
    sat.Config().ide_CNPJ = "16716114000172";
    sat.Config().ide_numeroCaixa = 7;
    sat.Config().emit_CNPJ = "11222333000181";
    sat.Config().emit_IE = "111111111111";
    sat.Config().infCFe_versaoDadosEnt = 0.08;
    int leituras = 0;
    sat.OnGetsignAC = [&](std::string &c) {
        ++leituras;
        c = "ASSINATURA";
    };
    // Leaves an item in the document so that the count of 0 below proves that InicializaCFe clears
    // it before filling in the settings.
    sat.CFe().Det.New();
    sat.InicializaCFe();
    const TCFe &c = sat.CFe();
    EXPECT_EQ(c.Det.Count(), 0);
    EXPECT_EQ(c.ide.CNPJ, "16716114000172");
    EXPECT_EQ(c.ide.numeroCaixa, 7);
    EXPECT_EQ(c.ide.signAC, "ASSINATURA");
    EXPECT_EQ(c.ide.modelo, 59);
    EXPECT_EQ(c.Emit.IE, "111111111111");
    // Compared as currency text, so the rounding of a binary double cannot disturb the result.
    EXPECT_EQ(c.infCFe.versaoDadosEnt.ToString(), zv::base::Currency::FromDouble(0.08).ToString());
    // The signature handler may have to fetch its value, so filling a document calls it once.
    EXPECT_EQ(leituras, 1);

    sat.CFe().infCFe.ID = "35240111222333000181599000040190000011234560";
    sat.CFe().Dest.CNPJCPF = "12345678909";
    // Takes the sale's key and puts "CFe" in front of it, since the field that names the cancelled
    // sale needs the prefix that ID does not have.
    sat.CFe2CFeCanc();
    EXPECT_EQ(sat.CFeCanc().infCFe.chCanc, "CFe35240111222333000181599000040190000011234560");
    EXPECT_EQ(sat.CFeCanc().ide.signAC, "ASSINATURA");
    EXPECT_EQ(sat.CFeCanc().Dest.CNPJCPF, "12345678909");
    // Without a key argument the name falls back to the key of the sale being cancelled. The
    // folder is that of the current month, although the key itself belongs to a sale of January
    // 2024.
    EXPECT_EQ(sat.CalcCFeCancNomeArq(raiz / "c", "", "-env"),
              raiz / ("c/" + zv::base::FormatarDataHora("yyyy/mm", zv::base::DataHoraAtual()) +
                      "/ 35240111222333000181599000040190000011234560-env.xml"));
}

TEST_F(SATComponente, VersaoDoSATIlegivelOuRecusada) {
    struct Caso {
        std::string resposta;
        std::string erro;
    };
    // The first row answers with a code other than 10000, so its fields are not used. The second
    // succeeds but holds "xx" in field 19, where the version belongs, and that has to be reported
    // as unreadable rather than taken as version 0.
    const std::vector<Caso> casos{
        {"0|10001|0000|Erro|", "VerificarVersaoSAT: Erro ao ConsultarStatusOperacional"},
        {"0|10000|0000|Ok||1|DHCP|||||||CONECTADO|ALTO|||20240102101010||xx|||20240102101010|"
         "20240102101010|20240102101010|20240102101010|0",
         "VerificarVersaoSAT: Falha ao ler versão do SAT"},
    };
    std::string resposta;
    sat.OnConsultaStatusOperacional = [&](std::string &r) {
        r = std::to_string(sat.numeroSessao()) + resposta.substr(resposta.find('|'));
    };
    // SetUp already set the version to 0.07, so starting does not query the status. That matters
    // here: resposta is still empty, and the substr in the handler would throw.
    sat.Inicializar();
    for (const auto &c : casos) {
        resposta = c.resposta;
        EXPECT_EQ(erroDe([&] { sat.VerificarVersaoSAT(); }), c.erro);
    }
    // Unloading is also logged, so a log shows where a run ended.
    sat.DesInicializar();
    EXPECT_FALSE(sat.Inicializado());
    EXPECT_NE(log().find(" - FscSAT.DesInicializado"), std::string::npos);
}
