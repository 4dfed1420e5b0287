// The PayGo Web client stand-in, driven as the program's client drives the library: loaded by path,
// initialised on a working folder holding the scenario, and called in the library's order.

#include <dlfcn.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "TempDir.h"
#include "standins/pgweb/PGWebLib.h"

namespace {

using Init = int16_t (*)(const char *);
using GetResult = int16_t (*)(uint16_t, char *, uint32_t);
using NewTransac = int16_t (*)(uint8_t);
using AddParam = int16_t (*)(uint16_t, const char *);
using ExecTransac = int16_t (*)(PW_GetData *, int16_t *);
using Confirmation = int16_t (*)(uint32_t, const char *, const char *, const char *, const char *,
                                 const char *);
using NoArgs = int16_t (*)();
using EventLoop = int16_t (*)(char *, uint32_t);
using ByIndex = int16_t (*)(uint16_t);
using Display = int16_t (*)(const char *);
using GetUserData = int16_t (*)(uint16_t, uint8_t, uint8_t, int16_t, char *);
using GetOperationsEx = int16_t (*)(uint8_t, PW_OperationsEx *, int16_t, int16_t *);

// Names are looked up in this order and the missing ones are compared as an ordered list, so an
// expected list must follow the same order, with these before the optional ones.
const char *const kObrigatorias[] = {
    "PW_iInit",          "PW_iGetResult",         "PW_iNewTransac", "PW_iAddParam",      "PW_iExecTransac",
    "PW_iConfirmation",  "PW_iIdleProc",          "PW_iPPAbort",    "PW_iPPRemoveCard",  "PW_iPPEventLoop",
    "PW_iPPGetCard",     "PW_iPPGetPIN",          "PW_iPPGetData",  "PW_iPPGoOnChip",    "PW_iPPFinishChip",
    "PW_iPPConfirmData", "PW_iPPGenericCMD",      "PW_iPPDisplay",  "PW_iPPGetUserData", "PW_iGetOperations",
    "PW_iPPWaitEvent",   "PW_iTransactionInquiry"};
const char *const kOpcionais[] = {"PW_iPPDataConfirmation", "PW_iPPTestKey", "PW_iWaitConfirmation",
                                  "PW_iGetOperationsEx", "PW_iPPGetPINBlock"};

// The library loaded from a path, its functions looked up by name; unloaded with the object.
class PGWeb {
public:
    // RTLD_NOW resolves the library's own references at load time, so an incomplete build fails
    // here, with the text of dlerror, and not at some later call.
    explicit PGWeb(const char *caminho = PGWEBLIB_COMPLETA) : caminho_(caminho) {
        handle_ = dlopen(caminho, RTLD_NOW | RTLD_LOCAL);
        if (!handle_)
            throw std::runtime_error(dlerror());
    }
    // Closing the last handle unloads the library and drops its in-memory state, which
    // PendenteGuardadaEntreCargas depends on.
    ~PGWeb() {
        if (handle_)
            dlclose(handle_);
    }
    // A copy would close the same handle a second time.
    PGWeb(const PGWeb &) = delete;
    PGWeb &operator=(const PGWeb &) = delete;

    // Returns null for a name the build does not export; CompilacoesSemFuncoes uses that to list
    // what is missing.
    void *simbolo(const char *nome) const { return dlsym(handle_, nome); }
    // Throws on a missing function instead of calling through null. The cast is unchecked, so F
    // has to match the library's real signature.
    template <class F> F f(const char *nome) const {
        void *p = simbolo(nome);
        if (!p)
            throw std::runtime_error(std::string("missing ") + nome);
        return reinterpret_cast<F>(p);
    }

    int16_t init(const std::string &pasta) const { return f<Init>("PW_iInit")(pasta.c_str()); }
    int16_t nova(uint8_t oper) const { return f<NewTransac>("PW_iNewTransac")(oper); }
    int16_t param(uint16_t info, const std::string &v) const {
        return f<AddParam>("PW_iAddParam")(info, v.c_str());
    }
    // Offers room for 10 records and keeps one spare behind them. The records are cleared and
    // refilled on each call, so a reference into registros_ is good only until the next exec().
    int16_t exec() {
        registros_.assign(11, PW_GetData{});
        qtd_ = 10;
        return f<ExecTransac>("PW_iExecTransac")(registros_.data(), &qtd_);
    }
    // The buffer is one byte longer than the size told to the library, so the text read back is
    // terminated. A small tamanho provokes the overflow code, and valor is emptied on any code but
    // 0.
    int16_t resultado(uint16_t info, std::string &valor, uint32_t tamanho = 10240) const {
        std::vector<char> buf(tamanho + 1, '\0');
        const int16_t r = f<GetResult>("PW_iGetResult")(info, buf.data(), tamanho);
        valor = r == 0 ? std::string(buf.data()) : std::string();
        return r;
    }
    // Drops the return code, so an empty string means either no value or a failed call. Use
    // resultado where the difference matters.
    std::string valor(uint16_t info) const {
        std::string v;
        resultado(info, v);
        return v;
    }
    // The references go in the order request, local, external, virtual merchant, authoriser. In
    // the scenarios these are results 50, 68, 69, 54 and 53.
    int16_t confirmar(uint32_t status, const std::string &req, const std::string &loc, const std::string &ext,
                      const std::string &virt, const std::string &aut) const {
        return f<Confirmation>("PW_iConfirmation")(status, req.c_str(), loc.c_str(), ext.c_str(),
                                                   virt.c_str(), aut.c_str());
    }
    // Each call takes one step of the PIN pad operation; texto is empty when the step shows
    // nothing.
    int16_t loop(std::string &texto) const {
        char buf[512] = {};
        const int16_t r = f<EventLoop>("PW_iPPEventLoop")(buf, sizeof buf);
        texto = buf;
        return r;
    }

    std::vector<PW_GetData> registros_;
    // Carries the capacity into exec() and the number of records filled in out of it.
    int16_t qtd_ = 0;

private:
    std::string caminho_;
    void *handle_ = nullptr;
};

// A file that cannot be opened reads as empty, which would satisfy the checks that a text is
// absent; the checks that a text is present are what prove the journal exists.
std::string ler(const std::string &nome) {
    std::ifstream in(nome, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The stream is closed on return, so the content is on disk before the library is asked to read
// it.
void gravar(const std::string &nome, const std::string &conteudo) {
    std::ofstream out(nome, std::ios::binary);
    out << conteudo;
}

// A working folder with its scenario.
struct Pasta {
    // dir is declared further down but is still constructed before this body runs, so the folder
    // exists when the scenario is written.
    explicit Pasta(const std::string &cenario) { gravar(dir / "scenario.txt", cenario); }
    std::string diario() const { return ler(dir / "journal.txt"); }
    zv::test::TempDir dir;
};

const char *kVenda = R"(# a sale with every kind of capture
transaction|oper=33
set|info=111|value=PROCESSANDO
cancel|info=116|value=VENDA CANCELADA
capture|type=1|info=41|prompt=TIPO DE CARTÃO|options=CRÉDITO:01;DÉBITO:02|shortcut=1|initialitem=1
nothing|count=2
capture|type=2|info=28|prompt=CNPJ DA LOJA|entry=1|min=14|max=14|validation=3|expect=11222333000181
capture|type=3|info=193|cardentry=2|events=-2495:APROXIME, INSIRA OU PASSE O CARTÃO;-2493;-2486
batch
capture|type=6|info=0|events=-2495:DIGITE A SENHA;0
batch
capture|type=20|info=32592|prompt=LEIA O QR CODE|qrcode=QRDATA123
capture|type=18|info=32593|prompt=AGUARDE
outcome|result=0
result|info=50|value=REQ1
result|info=53|value=CIELO
result|info=54|value=LOJA1
result|info=66|value=TRANSAÇÃO APROVADA
result|info=67|value=1
result|info=68|value=LOC1
result|info=69|value=EXT1
result|info=32516|value=261214103000
result|info=82|value=VIA 1\r\nVIA 2
)";

} // namespace

// Operation 252 reports the version in result 66. The sequence also fixes which error comes back
// before init, after a finished transaction and after a failed init.
TEST(PGWebLibStandin, InicioEVersao) {
    PGWeb lib;
    std::string v;
    EXPECT_EQ(lib.nova(252), PWRET_DLLNOTINIT);
    EXPECT_EQ(lib.resultado(66, v), PWRET_DLLNOTINIT);

    struct Case {
        const char *cenario;
        int16_t init;
        const char *versao;
    };
    // In the second case init returns -2494, yet the calls that follow succeed: that code does not
    // leave the library uninitialised, unlike the write error further down.
    const Case cases[] = {
        {"", 0, "0004.0000.0082.0003"},
        {"init|result=-2494\nversion|text=0004.0000.0080.0001\n", -2494, "0004.0000.0080.0001"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.cenario);
        Pasta p(c.cenario);
        ASSERT_EQ(lib.init(p.dir.path()), c.init);
        ASSERT_EQ(lib.nova(252), 0);
        EXPECT_EQ(lib.param(21, "Zorvana PDV"), 0);
        EXPECT_EQ(lib.exec(), 0);
        EXPECT_EQ(lib.valor(66), c.versao);
        // Absent information, and a buffer too small for the value.
        EXPECT_EQ(lib.resultado(5, v), PWRET_NODATA);
        // The version has 19 characters, so 5 cannot hold it. The call reports that instead of
        // returning part of the text.
        EXPECT_EQ(lib.resultado(66, v, 5), PWRET_BUFOVFLW);
        // An exec() that returned 0 ends the transaction. Its results stay readable, but another
        // exec() or parameter needs a new PW_iNewTransac first.
        EXPECT_EQ(lib.exec(), PWRET_TRNNOTINIT);
        EXPECT_EQ(lib.param(21, "x"), PWRET_TRNNOTINIT);
    }

    // A folder the library cannot write to, or a scripted write failure, leaves it uninitialised.
    Pasta falha("init|result=-2485\n");
    // lib is still loaded and dlopen on the same path returns the same copy, so outra starts out
    // already initialised by the cases above. The last check therefore shows that a failed init
    // cancels an earlier successful one.
    PGWeb outra;
    EXPECT_EQ(outra.init(falha.dir.path()), PWRET_WRITERR);
    EXPECT_EQ(outra.init(falha.dir / "nao-existe"), PWRET_WRITERR);
    EXPECT_EQ(outra.nova(33), PWRET_DLLNOTINIT);
}

// Until operation 1 has run, a sale is refused, and so is reading a result. The badparam line
// rejects only the value it names: 999 fails for parameter 38 and 986 passes.
TEST(PGWebLibStandin, InstalacaoExigidaEParametroInvalido) {
    Pasta p("install|required=1\nbadparam|info=38|value=999\n");
    PGWeb lib;
    ASSERT_EQ(lib.init(p.dir.path()), 0);
    std::string v;
    EXPECT_EQ(lib.nova(33), PWRET_NOTINST);
    EXPECT_EQ(lib.resultado(66, v), PWRET_NOTINST);
    ASSERT_EQ(lib.nova(1), 0);
    EXPECT_EQ(lib.exec(), 0);
    ASSERT_EQ(lib.nova(33), 0);
    EXPECT_EQ(lib.param(38, "999"), PWRET_INVPARAM);
    EXPECT_EQ(lib.param(38, "986"), 0);
}

// Walks through one sale in the order the scenario sets, answering each capture before the next
// exec(), since an unanswered one would end the transaction.
TEST(PGWebLibStandin, VendaComTodasAsCapturas) {
    Pasta p(kVenda);
    PGWeb lib;
    ASSERT_EQ(lib.init(p.dir.path()), 0);
    ASSERT_EQ(lib.nova(33), 0);
    // The set line takes effect as soon as the transaction is opened, before any exec().
    EXPECT_EQ(lib.valor(111), "PROCESSANDO");
    ASSERT_EQ(lib.param(37, "10000"), 0);
    ASSERT_EQ(lib.param(38, "986"), 0);

    // Menu, with its texts in the library's code page.
    ASSERT_EQ(lib.exec(), PWRET_MOREDATA);
    ASSERT_EQ(lib.qtd_, 1);
    const PW_GetData &menu = lib.registros_[0];
    EXPECT_EQ(menu.bTipoDeDado, 1);
    EXPECT_EQ(menu.wIdentificador, 41);
    // The scenario is written in UTF-8 but the library hands out single bytes: Ã arrives as C3.
    EXPECT_STREQ(menu.szPrompt, "TIPO DE CART\xC3O");
    EXPECT_EQ(menu.bNumOpcoesMenu, 2);
    // The literal is split because D is a hexadecimal digit and would otherwise be read as part of
    // the \xC9 escape.
    EXPECT_STREQ(menu.vszTextoMenu[0], "CR\xC9"
                                       "DITO");
    EXPECT_STREQ(menu.vszValorMenu[1], "02");
    EXPECT_EQ(menu.bTeclasDeAtalho, 1);
    EXPECT_EQ(menu.bItemInicial, 1);
    ASSERT_EQ(lib.param(41, "01"), 0);

    // Nothing yet, twice; then a typed field and a card read on the PIN pad that falls back to typing.
    EXPECT_EQ(lib.exec(), PWRET_NOTHING);
    EXPECT_EQ(lib.exec(), PWRET_NOTHING);
    ASSERT_EQ(lib.exec(), PWRET_MOREDATA);
    ASSERT_EQ(lib.qtd_, 2);
    EXPECT_EQ(lib.registros_[0].bValidacaoDado, 3);
    EXPECT_EQ(lib.registros_[0].bTamanhoMaximo, 14);
    EXPECT_EQ(lib.registros_[1].ulTipoEntradaCartao, 2u);
    EXPECT_EQ(lib.param(28, "11222333000181"), 0);
    const auto getCard = lib.f<ByIndex>("PW_iPPGetCard");
    // The argument is the record's index in the last exec(). Record 0 is the typed field, so only
    // index 1, the card, can be read on the PIN pad.
    EXPECT_EQ(getCard(0), PWRET_INVPARAM);
    ASSERT_EQ(getCard(1), 0);
    std::string tela;
    // The events come out one per call: the message for -2495, nothing for -2493, the fallback for
    // -2486. The fallback ends the reading, so a fourth call is out of place.
    EXPECT_EQ(lib.loop(tela), PWRET_DISPLAY);
    EXPECT_EQ(tela, "APROXIME, INSIRA OU PASSE O CART\xC3O");
    EXPECT_EQ(lib.loop(tela), PWRET_NOTHING);
    EXPECT_EQ(lib.loop(tela), PWRET_FALLBACK);
    EXPECT_EQ(lib.loop(tela), PWRET_INVCALL);
    // After the fallback the card is typed, which takes both the number and, as parameter 194, its
    // expiry.
    ASSERT_EQ(lib.param(193, "4111111111111111"), 0);
    ASSERT_EQ(lib.param(194, "1228"), 0);

    // PIN on the PIN pad, then the QR code and the check-out waits.
    ASSERT_EQ(lib.exec(), PWRET_MOREDATA);
    ASSERT_EQ(lib.qtd_, 1);
    EXPECT_EQ(lib.registros_[0].bTipoDeDado, 6);
    // The PIN is answered by the PIN pad itself: once its loop returns 0, the next exec() goes on
    // without any parameter.
    ASSERT_EQ(lib.f<ByIndex>("PW_iPPGetPIN")(0), 0);
    EXPECT_EQ(lib.loop(tela), PWRET_DISPLAY);
    EXPECT_EQ(lib.loop(tela), 0);
    ASSERT_EQ(lib.exec(), PWRET_MOREDATA);
    ASSERT_EQ(lib.qtd_, 2);
    EXPECT_EQ(lib.valor(8055), "QRDATA123");
    // The two waits carry no data, so an empty value is enough to answer them.
    EXPECT_EQ(lib.param(32592, ""), 0);
    EXPECT_EQ(lib.param(32593, ""), 0);

    // Approved: the amount sent, the host's result, the references to confirm.
    ASSERT_EQ(lib.exec(), 0);
    EXPECT_EQ(lib.valor(37), "10000");
    EXPECT_EQ(lib.valor(53), "CIELO");
    EXPECT_EQ(lib.valor(66), "TRANSA\xC7\xC3O APROVADA");
    EXPECT_EQ(lib.valor(82), "VIA 1\r\nVIA 2");
    EXPECT_EQ(lib.valor(32516), "261214103000");
    // The message from the cancel line belongs to a cancelled sale, so it must be absent from an
    // approved one.
    EXPECT_EQ(lib.valor(116), "");

    // All five references have to match. The wrong authoriser is refused without using up the
    // transaction, as the correct call right after it succeeds; once settled, the same references
    // are refused with either status.
    EXPECT_EQ(lib.confirmar(12833, "REQ1", "LOC1", "EXT1", "LOJA1", "OUTRA"), PWRET_INVALIDTRN);
    EXPECT_EQ(lib.confirmar(12833, "REQ1", "LOC1", "EXT1", "LOJA1", "CIELO"), 0);
    EXPECT_EQ(lib.confirmar(12833, "REQ1", "LOC1", "EXT1", "LOJA1", "CIELO"), PWRET_INVALIDTRN);
    EXPECT_EQ(lib.confirmar(274737, "REQ1", "LOC1", "EXT1", "LOJA1", "CIELO"), PWRET_INVALIDTRN);

    // The journal lists the calls without the card number, its expiry in the clear.
    const std::string diario = p.diario();
    // The journal keeps the first six and the last four digits of the 16-digit card number and
    // masks the six between them.
    EXPECT_NE(diario.find("PW_iAddParam(193, 411111******1111) = 0"), std::string::npos) << diario;
    EXPECT_NE(diario.find("PW_iAddParam(194, ***) = 0"), std::string::npos);
    EXPECT_NE(diario.find("PW_iConfirmation(12833, REQ1, LOC1, EXT1, LOJA1, CIELO) = 0"), std::string::npos);
    EXPECT_EQ(diario.find("4111111111111111"), std::string::npos);
    // This searches the whole journal, so no other value in the scenario or the calls may contain
    // 1228.
    EXPECT_EQ(diario.find("1228"), std::string::npos);
    EXPECT_EQ(diario.find("OVERLAP"), std::string::npos);
}

// In each case a capture is left without an answer, or with one that does not fit it, and the
// following exec() must end the transaction as lacking mandatory data.
TEST(PGWebLibStandin, RespostaQueFaltaDa2483) {
    struct Case {
        const char *nome;
        const char *captura;
        std::vector<std::pair<uint16_t, std::string>> respostas;
    };
    const Case cases[] = {
        {"menu sem resposta", "capture|type=1|info=41|options=A:01;B:02", {}},
        {"menu fora das opções", "capture|type=1|info=41|options=A:01;B:02", {{41, "03"}}},
        {"campo diferente do esperado", "capture|type=2|info=28|expect=11222333000181", {{28, "1"}}},
        {"cartão digitado sem vencimento",
         "capture|type=3|info=193|cardentry=1",
         {{193, "4111111111111111"}}},
        {"senha sem o PIN pad", "capture|type=6|info=0", {}},
        {"código de barras sem o modo", "capture|type=12|info=234", {{234, "123"}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.nome);
        // The scenario would go on to an approval, so an empty result 66 below shows that the sale
        // stopped at the capture.
        Pasta p(std::string("transaction|oper=33\n") + c.captura + "\nresult|info=66|value=APROVADA\n");
        PGWeb lib;
        ASSERT_EQ(lib.init(p.dir.path()), 0);
        ASSERT_EQ(lib.nova(33), 0);
        ASSERT_EQ(lib.exec(), PWRET_MOREDATA);
        // The return code is ignored here because what matters is the refusal at the next exec(),
        // whatever the single parameter call said.
        for (const auto &[info, v] : c.respostas)
            lib.param(info, v);
        EXPECT_EQ(lib.exec(), PWRET_NOMANDATORY);
        EXPECT_EQ(lib.valor(66), "");
        EXPECT_NE(lib.valor(116), "");
    }
}

// A denial can still need settling: result 67 is 1, so the references are sent back with status
// 274737. That settles the transaction, and a confirmation with 12833 comes too late.
TEST(PGWebLibStandin, NegadaEDesfeita) {
    Pasta p("transaction|oper=33\n"
            "outcome|result=-2574\n"
            "result|info=66|value=NEGADA PELO EMISSOR\n"
            "result|info=116|value=\\rTRANSACAO NEGADA\n"
            "result|info=117|value=NEGADA\n"
            "result|info=67|value=1\n"
            "result|info=50|value=R9\n"
            "result|info=68|value=L9\n"
            "result|info=69|value=E9\n"
            "result|info=54|value=M9\n"
            "result|info=53|value=REDE\n");
    PGWeb lib;
    ASSERT_EQ(lib.init(p.dir.path()), 0);
    ASSERT_EQ(lib.nova(33), 0);
    EXPECT_EQ(lib.exec(), -2574);
    // The scenario holds a backslash and an r; the library returns a real carriage return in their
    // place.
    EXPECT_EQ(lib.valor(116), "\rTRANSACAO NEGADA");
    EXPECT_EQ(lib.valor(117), "NEGADA");
    EXPECT_EQ(lib.confirmar(274737, "R9", "L9", "E9", "M9", "REDE"), 0);
    EXPECT_EQ(lib.confirmar(12833, "R9", "L9", "E9", "M9", "REDE"), PWRET_INVALIDTRN);
}

TEST(PGWebLibStandin, AbortadaNoPinPad) {
    // The events left after the abort end in 0, a successful reading, and an approval is scripted.
    // Without PW_iPPAbort this sale would have gone through.
    Pasta p("transaction|oper=33\n"
            "capture|type=3|info=193|cardentry=2|events=-2495:PASSE O CARTAO;-2493;-2493;-2493;0\n"
            "result|info=66|value=APROVADA\n");
    PGWeb lib;
    ASSERT_EQ(lib.init(p.dir.path()), 0);
    ASSERT_EQ(lib.nova(33), 0);
    ASSERT_EQ(lib.exec(), PWRET_MOREDATA);
    ASSERT_EQ(lib.f<ByIndex>("PW_iPPGetCard")(0), 0);
    std::string tela;
    EXPECT_EQ(lib.loop(tela), PWRET_DISPLAY);
    EXPECT_EQ(lib.loop(tela), PWRET_NOTHING);
    EXPECT_EQ(lib.f<NoArgs>("PW_iPPAbort")(), 0);
    // The abort ends both the reading and the transaction: the loop has nothing to run, and the
    // exec() below finds no transaction open.
    EXPECT_EQ(lib.loop(tela), PWRET_INVCALL);
    EXPECT_EQ(lib.valor(116), "OPERACAO CANCELADA");
    EXPECT_EQ(lib.valor(66), "");
    EXPECT_EQ(lib.exec(), PWRET_TRNNOTINIT);
}

// A sale approved but not confirmed must be found again after the library has been unloaded, which
// is only possible if it was kept in the working folder.
TEST(PGWebLibStandin, PendenteGuardadaEntreCargas) {
    // The transaction blocks are used one per sale: the first is approved and left pending, the
    // second is refused because of it.
    Pasta p("transaction|oper=33\n"
            "result|info=67|value=1\n"
            "result|info=50|value=R1\n"
            "result|info=68|value=L1\n"
            "result|info=69|value=E1\n"
            "result|info=54|value=M1\n"
            "result|info=53|value=CIELO\n"
            "transaction|oper=33\n"
            "outcome|result=-2599\n"
            "result|info=66|value=HA TRANSACAO PENDENTE\n");
    {
        PGWeb lib;
        ASSERT_EQ(lib.init(p.dir.path()), 0);
        ASSERT_EQ(lib.nova(33), 0);
        ASSERT_EQ(lib.exec(), 0);
        // Left unconfirmed: the till stops here.
    }
    // RTLD_NOLOAD returns a handle only if the library is still in memory. Null proves that
    // nothing below can come from variables left by the first load.
    EXPECT_EQ(dlopen(PGWEBLIB_COMPLETA, RTLD_NOW | RTLD_NOLOAD), nullptr) << "the library stayed loaded";

    PGWeb lib;
    std::string v;
    EXPECT_EQ(lib.resultado(66, v), PWRET_DLLNOTINIT);
    ASSERT_EQ(lib.init(p.dir.path()), 0);
    ASSERT_EQ(lib.nova(33), 0);
    ASSERT_EQ(lib.exec(), PWRET_FROMHOSTPENDTRN);
    // The refusal hands back the pending sale's references under 32517 to 32521, which are a
    // different set from the 50, 68, 69, 54 and 53 of the sale itself.
    EXPECT_EQ(lib.valor(32517), "CIELO");
    EXPECT_EQ(lib.valor(32518), "M1");
    EXPECT_EQ(lib.valor(32519), "R1");
    EXPECT_EQ(lib.valor(32520), "L1");
    EXPECT_EQ(lib.valor(32521), "E1");
    // The results are numbered in another order than confirmar takes them: authoriser and virtual
    // merchant come first in the results but last in the call.
    EXPECT_EQ(lib.confirmar(12833, lib.valor(32519), lib.valor(32520), lib.valor(32521), lib.valor(32518),
                            lib.valor(32517)),
              0);
    EXPECT_EQ(lib.confirmar(12833, "R1", "L1", "E1", "M1", "CIELO"), PWRET_INVALIDTRN);

    // With nothing more scripted, a sale is approved as a demonstration host would.
    ASSERT_EQ(lib.nova(33), 0);
    EXPECT_EQ(lib.exec(), 0);
    EXPECT_EQ(lib.valor(67), "1");
}

// Covers PIN pad errors scripted in three ways, by event, by ppresult and for the display, and
// then two calls made at once from different threads.
TEST(PGWebLibStandin, PinPadDiretoEChamadasSobrepostas) {
    Pasta p("userdata|value=12345678909|delay=300\n"
            "display|result=-2484\n"
            "transaction|oper=33\n"
            "capture|type=5|info=0|events=-2484\n"
            "capture|type=16|info=0|ppresult=-2484\n");
    PGWeb lib;
    ASSERT_EQ(lib.init(p.dir.path()), 0);
    ASSERT_EQ(lib.nova(33), 0);
    ASSERT_EQ(lib.exec(), PWRET_MOREDATA);
    ASSERT_EQ(lib.f<ByIndex>("PW_iPPGetData")(0), 0);
    std::string tela;
    EXPECT_EQ(lib.loop(tela), PWRET_PPCOMERR);
    // Index 1 is the second capture of the same batch, the one scripted with ppresult.
    EXPECT_EQ(lib.f<ByIndex>("PW_iPPDataConfirmation")(1), PWRET_PPCOMERR);
    EXPECT_EQ(lib.f<Display>("PW_iPPDisplay")("Zorvana\rPDV"), PWRET_PPCOMERR);

    char dados[64] = {};
    std::thread outro;
    {
        // The idle call arrives while the PIN pad is still reading: the journal flags it.
        outro = std::thread([&] {
            // The scripted read lasts 300 ms, so a call made after 100 ms falls inside it.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            lib.f<NoArgs>("PW_iIdleProc")();
        });
        EXPECT_EQ(lib.f<GetUserData>("PW_iPPGetUserData")(7, 11, 11, 30, dados), 0);
        // Joined before the journal is read, so the idle call's line is already in it.
        outro.join();
    }
    EXPECT_STREQ(dados, "12345678909");

    PW_OperationsEx ops[11] = {};
    // Passes in the room available, 11 entries, and comes back with the 2 operations filled in.
    int16_t n = 11;
    EXPECT_EQ(lib.f<GetOperationsEx>("PW_iGetOperationsEx")(0, ops, sizeof(PW_OperationsEx), &n), 0);
    EXPECT_EQ(n, 2);
    EXPECT_STREQ(ops[0].szOperName, "VENDA");

    const std::string diario = p.diario();
    EXPECT_NE(diario.find("PW_iPPDisplay(Zorvana\\rPDV) = -2484"), std::string::npos) << diario;
    // Only the call that arrives second is flagged; the reading that was already under way is not.
    EXPECT_NE(diario.find("OVERLAP PW_iIdleProc() = 0"), std::string::npos) << diario;
    EXPECT_EQ(diario.find("OVERLAP PW_iPPGetUserData"), std::string::npos);
}

TEST(PGWebLibStandin, CompilacoesSemFuncoes) {
    struct Case {
        const char *caminho;
        std::vector<std::string> ausentes;
    };
    const Case cases[] = {
        {PGWEBLIB_COMPLETA, {}},
        {PGWEBLIB_SEM_OPCIONAIS, {std::begin(kOpcionais), std::end(kOpcionais)}},
        {PGWEBLIB_SEM_OBRIGATORIA, {"PW_iConfirmation"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.caminho);
        PGWeb lib(c.caminho);
        std::vector<std::string> ausentes;
        for (const char *nome : kObrigatorias)
            if (!lib.simbolo(nome))
                ausentes.emplace_back(nome);
        for (const char *nome : kOpcionais)
            if (!lib.simbolo(nome))
                ausentes.emplace_back(nome);
        EXPECT_EQ(ausentes, c.ausentes);
    }
}
