/*
 * Checks how the scale drivers turn replies into weights, both by handing reply strings straight
 * to the interpreter and by full readings over a pseudo-terminal pair with a simulated scale at
 * the far end. One table of models and scenes drives the end-to-end run, with a separate pair and
 * worker for each model. The remaining tests cover changing models, the logs, a port that does not
 * open, timer-driven monitoring and a scale that never pauses. Expected values are kilograms or
 * result codes: -1 for unstable, -2 for negative, -10 for overload, and 0 or -9 when no weight was
 * found.
 */
#include "devices/FscBAL.h"
#include "devices/FscBALModelos.h"

#include "SimuladorBalanca.h"
#include "SocatPty.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <fstream>
#include <future>
#include <set>
#include <sstream>
#include <thread>

using namespace zv::devices;
using zv::test::ExtremoPty;
using zv::test::Pedido;
using zv::test::SimuladorBalanca;
using zv::test::SocatPty;
using zv::test::TempDir;

namespace {

// Kept as separate strings because a hex escape takes every hex digit after it: "\x02" followed by
// 01.234 inside one literal would not be the byte 2 and then the text.
const std::string STX = "\x02", ETX = "\x03", CR = "\r", LF = "\n", SOH = "\x01", TAB = "\t";

// A file that cannot be opened gives an empty string, so the log checks that search the text fail
// instead of stopping the test.
std::string lerArquivo(const std::string &nome) {
    std::ifstream in(nome, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Builds a run of equal frames for the models whose stable scene needs several readings in one
// reply.
std::string repete(const std::string &s, int n) {
    std::string r;
    for (int i = 0; i < n; ++i)
        r += s;
    return r;
}

// The results a scale can give.
enum Estado { Estavel, Instavel, Negativo, Sobrecarga, Lixo, Silencio };
// Indexed by Estado, so both lists must keep the same order and length.
const char *const kNomesEstado[] = {"estável", "instável", "negativo", "sobrecarga", "lixo", "silêncio"};

// One situation of the scale: the bytes it sends and what LePeso must return for them. An estado
// without a scene in a model's list is not tested for that model, except silence, which simular
// adds for each one.
struct Cena {
    Estado estado;
    std::string resposta; // one write of the scale
    double esperado;
};

// pedido must match what the driver really sends; otherwise the simulator never sees its trigger
// and every scene ends as silence. ciclo changes nothing in the simulation, it only raises the
// time limit of the silent scene.
struct ModeloSimulado {
    TFscBALModelo modelo;
    Pedido pedido;
    bool ciclo; // keeps reading until the result changes: silence costs one 1000 ms read
    std::vector<Cena> cenas;
};

// Every model with the frames of a 1.234 kg load and of the states the model can report. Results that
// are not the load (the signed weight) are the models' own rules.
std::vector<ModeloSimulado> modelos() {
    // Garbage with no digits and no control characters. Models differ in what they make of it, so
    // each has its own expected value, 0 or -9.
    const std::string lixo = "lixo#@!";
    const std::string libratek = "ST,GS,+0001.234kg\r\n";
    const std::string toledo2090 = "ECO" + CR + STX + " %c 0001234     " + CR;
    // The "%c" is a plain marker, not a printf format: the status replaces '%', then the 'c' is
    // erased. For 'r' the part after STX becomes " r 0001234     ". The search for 'c' is
    // case-sensitive, so it passes over the capital C in ECO.
    auto t2090 = [&](char st) {
        std::string s = toledo2090;
        s[s.find('%')] = st;
        s.erase(s.find('c'), 1);
        return s;
    };
    // The status sits second after STX, between two fillers, and the six digits after them are the
    // weight in grams: 001234 is 1.234 kg. The zeros that follow do not count towards it.
    auto t2090n = [&](char st) { return STX + "x" + st + "x" + "001234" + "000000" + ETX; };
    // The character after LF is the stability flag: "0" gives the weight, "1" gives -1. The
    // unstable scene swaps it by taking substr(2), so LF and the flag must stay the first two
    // bytes. The same holds for wt3000.
    const std::string wt1000 = LF + "0" + std::string(17, ' ') + "001.234";
    const std::string wt3000 = LF + "0" + std::string(6, ' ') + "001.234  ";
    // The 13 fillers push the weight to its place; each valid scene then adds a field of exactly
    // nine characters, such as "    1.234".
    const std::string marel = STX + std::string(13, 'x');
    // The scenes send four of these in one reply. Four equal frames give the weight, while one
    // frame of 1.300 among three of 1.234 gives -1.
    const std::string lucas = "PESO 1.234 kg L 0.000 kg T 1.234 kg B " + CR;
    return {
        {balFilizola,
         Pedido::Enq,
         true,
         {{Estavel, STX + "01.234" + ETX, 1.234},
          {Instavel, STX + "IIIIII" + ETX, -1},
          {Negativo, STX + "NNNNNN" + ETX, -2},
          {Sobrecarga, STX + "SSSSSS" + ETX, -10},
          {Lixo, lixo, 0}}},
        {balToledo,
         Pedido::Enq,
         false,
         {{Estavel, STX + "001234" + ETX, 1.234},
          {Instavel, STX + "IIIIII" + ETX, -1},
          {Negativo, STX + "NNNNNN" + ETX, -2},
          {Sobrecarga, STX + "SSSSSS" + ETX, -10},
          {Lixo, lixo, 0}}},
        {balToledo2090,
         Pedido::Enq,
         false,
         {{Estavel, t2090(' '), 1.234},
          {Negativo, t2090('r'), -1.234},
          {Sobrecarga, t2090('s'), -10},
          {Lixo, lixo, -9}}},
        {balToledo2180,
         Pedido::Enq,
         false,
         {{Estavel, repete("`01.234" + CR, 5), 1.234},
          {Instavel, "`01.234" + CR + "`01.234" + CR + "`01.500" + CR + "`01.400" + CR + "`01.500" + CR, -1},
          {Negativo, repete("`-1.234" + CR, 5), -1.234},
          {Lixo, lixo, -9}}},
        {balUrano,
         Pedido::Enq,
         true,
         {{Estavel, "PESO L: 1.234kg" + CR, 1.234},
          {Instavel, "  PESO L: 1.234kg" + CR, -1},
          {Negativo, "PESO L:-1.234kg" + CR, -2},
          {Lixo, lixo, 0}}},
        {balLucasTec,
         Pedido::Enq,
         false,
         {{Estavel, repete(lucas, 4), 1.234},
          {Instavel, lucas + lucas + "PESO 1.300 kg L 0.000 kg T 1.300 kg B " + CR + lucas, -1},
          {Negativo, repete("PESO 0.000 kg L 2.000 kg T 1.000 kg B " + CR, 4), -2},
          {Lixo, lixo, -9}}},
        {balMagna,
         Pedido::LetraP,
         false,
         {{Estavel, TAB + " 1.234kg" + CR, 1.234}, {Negativo, TAB + " N     kg" + CR, -2}, {Lixo, lixo, 0}}},
        {balDigitron,
         Pedido::Enq,
         false,
         {{Estavel, STX + "01.234" + ETX, 1.234},
          {Instavel, STX + "IIIII" + ETX, -1},
          {Negativo, STX + "NNNNN" + ETX, -2},
          {Sobrecarga, STX + "SSSSS" + ETX, -10},
          {Lixo, lixo, -9}}},
        {balMagellan,
         Pedido::LetraW,
         false,
         {{Estavel, STX + "01.234" + ETX, 1.234},
          {Instavel, STX + "IIIIII" + ETX, -1},
          {Negativo, STX + "NNNNNN" + ETX, -2},
          {Sobrecarga, STX + "SSSSSS" + ETX, -10},
          {Lixo, lixo, 0}}},
        {balUranoPOP,
         Pedido::Enq,
         false,
         {{Estavel, "PESO L: 01,234kg", 1.234},
          {Instavel, "PESO L: IIIIIIkg", -1},
          {Negativo, "PESO L: NNNNNNkg", -2},
          {Lixo, lixo, 0}}},
        {balLider,
         Pedido::Continuo,
         true,
         {{Estavel, SOH + "  1.234E" + STX, 1.234}, {Instavel, SOH + "  1.234I" + STX, -1}, {Lixo, lixo, 0}}},
        {balRinnert,
         Pedido::Enq,
         true,
         {{Estavel, "+001.234" + ETX, 1.234},
          {Instavel, "+IIIIIII" + ETX, -1},
          {Negativo, "+NNNNNNN" + ETX, -2},
          {Sobrecarga, "+SSSSSSS" + ETX, -10},
          {Lixo, lixo, 0}}},
        // The ETX closes the seven characters after "+"; without it the field is read as grams.
        {balMuller,
         Pedido::Enq,
         true,
         {{Estavel, "+01.234" + ETX, 1.234},
          {Instavel, "+IIIIII" + ETX, -1},
          {Negativo, "+NNNNNN" + ETX, -2},
          {Sobrecarga, "+SSSSSS" + ETX, -10},
          {Lixo, lixo, 0}}},
        {balSaturno,
         Pedido::Enq,
         false,
         {{Estavel, "\xB1.\xB2\xB3\xB4" + CR, 1.234},
          {Instavel, "IIIII" + CR, -1},
          {Negativo, "NNNNN" + CR, -2},
          {Sobrecarga, "SSSSS" + CR, -10},
          {Lixo, lixo, 0}}},
        {balAFTS,
         Pedido::Enq,
         false,
         {{Estavel, "=432.100" + CR + LF, 1.234},
          {Instavel, "=IIIIIII" + CR + LF, -1},
          {Negativo, "=NNNNNNN" + CR + LF, -2},
          {Sobrecarga, "=SSSSSSS" + CR + LF, -10},
          {Lixo, lixo, 0}}},
        {balGenerica,
         Pedido::Enq,
         true,
         {{Estavel, STX + "01.234" + ETX, 1.234},
          {Instavel, STX + "IIIII" + ETX, -1},
          {Negativo, STX + "NNNNN" + ETX, -2},
          {Sobrecarga, STX + "SSSSS" + ETX, -10},
          {Lixo, lixo, 0}}},
        {balLibratek,
         Pedido::Continuo,
         true,
         {{Estavel, libratek, 1.234},
          {Instavel, "US,GS,+0001.234kg\r\n", -1},
          {Negativo, "OL,GS,-0000.000kg\r\n", -2},
          {Sobrecarga, "OL,GS,+9999.999kg\r\n", -10},
          {Lixo, lixo, 0}}},
        {balMicheletti, Pedido::Enq, false, {{Estavel, "xxx001.234", 1.234}, {Lixo, lixo, 0}}},
        {balAlfa,
         Pedido::Enq,
         false,
         {{Estavel, "xxxx01.234", 1.234},
          {Instavel, "IIIIIIIIII", -1},
          {Negativo, "NNNNNNNNNN", -2},
          {Sobrecarga, "SSSSSSSSSS", -10},
          {Lixo, lixo, 0}}},
        {balToledo9091_8530_8540,
         Pedido::Enq,
         false,
         {{Estavel, STX + "xx001234" + ETX, 1.234}, {Lixo, lixo, -9}}},
        {balWeightechWT1000,
         Pedido::Enq,
         true,
         {{Estavel, wt1000, 1.234},
          {Instavel, LF + "1" + wt1000.substr(2), -1},
          {Negativo, LF + "0" + std::string(17, ' ') + "-01.234", -1.234},
          {Lixo, lixo, 0}}},
        {balMarelCG62XL,
         Pedido::Enq,
         true,
         {{Estavel, marel + "    1.234", 1.234},
          {Instavel, marel + "IIIIIIIII", -1},
          {Negativo, marel + "NNNNNNNNN", -2},
          {Sobrecarga, marel + "SSSSSSSSS", -10},
          {Lixo, lixo, -9}}},
        {balWeightechWT3000_ABS,
         Pedido::Enq,
         true,
         {{Estavel, wt3000, 1.234}, {Instavel, LF + "1" + wt3000.substr(2), -1}, {Lixo, lixo, 0}}},
        {balToledo2090N,
         Pedido::Enq,
         false,
         {{Estavel, t2090n(' '), 1.234},
          {Instavel, t2090n('x'), -1},
          {Negativo, t2090n('r'), -2},
          {Sobrecarga, t2090n('s'), -10},
          {Lixo, lixo, 0}}},
        {balToledoBCS21,
         Pedido::Enq,
         false,
         {{Estavel, STX + "S+0001.234" + CR, 1.234},
          {Instavel, STX + "D+0001.234" + CR, -1},
          {Negativo, STX + "S-0001.234" + CR, -2},
          {Lixo, lixo, 0}}},
        {balPrecision,
         Pedido::Continuo,
         false,
         {{Estavel, STX + " 001234" + CR, 1.234},
          {Instavel, "A 001234" + CR, -1},
          {Negativo, "H 001234" + CR, -2},
          {Lixo, lixo, 0}}},
        {balDigitron_UL,
         Pedido::Enq,
         false,
         {{Estavel, "@001.234" + CR, 1.234},
          {Instavel, "IIIIIIII", -1},
          {Negativo, "NNNNNNNN", -2},
          {Sobrecarga, "SSSSSSSS", -10},
          {Lixo, lixo, -9}}},
        {balLibratekWT3000IR,
         Pedido::Enq,
         false,
         {{Estavel, libratek, 1.234},
          {Instavel, "US,GS,+0001.234kg\r\n", -1},
          {Negativo, "OL,GS,-0000.000kg\r\n", -2},
          {Sobrecarga, "OL,GS,+9999.999kg\r\n", -10},
          {Lixo, lixo, -9}}},
        {balToledoTi420,
         Pedido::Enq,
         false,
         {{Estavel, repete("`01.234" + CR, 5), 1.234},
          {Instavel, "`01.234" + CR + "`01.234" + CR + "`01.234" + CR + "`01.400" + CR + "`01.234" + CR, -1},
          {Lixo, lixo, -9}}},
        {balWeightechWT27R_ETH,
         Pedido::Enq,
         false,
         {{Estavel, "S  kg    01.234" + CR + LF, 1.234},
          {Instavel, "I  kg    01.234" + CR + LF, -1},
          {Negativo, "S  kg   -01.234" + CR + LF, -2},
          {Sobrecarga, "S  kg    999999" + CR + LF, -10},
          {Lixo, lixo, 0}}},
        {balCapital, Pedido::Enq, false, {{Estavel, "E001.234X" + CR, 1.234}, {Lixo, lixo, 0}}},
        {balMarte,
         Pedido::EnqD05,
         false,
         {{Estavel, STX + "01.234" + ETX, 1.234},
          {Instavel, STX + "IIIII" + ETX, -1},
          {Negativo, STX + "NNNNN" + ETX, -2},
          {Sobrecarga, STX + "SSSSS" + ETX, -10},
          {Lixo, lixo, 0}}},
        {balLenkeLK2500,
         Pedido::Continuo,
         false,
         {{Estavel, STX + "0001234  " + CR, 1.234},
          {Instavel, STX + "0001234MP" + CR, -1},
          {Negativo, STX + "0001234MN" + CR, -2},
          {Lixo, lixo, 0}}},
    };
}

// Carries one scene's outcome from a worker to the test's own thread, where the comparisons are
// made. limiteMs stays 0 for scenes whose duration is not checked.
struct Resultado {
    std::string onde;
    double esperado, lido;
    long long ms = 0;
    long long limiteMs = 0;
};

constexpr int kTimeout = 1000;
// A silent scale uses up the whole time-out, so this value adds directly to the length of the run.
constexpr int kTimeoutSilencio = 300;

// One model on its own pseudo-terminal pair: every scene, then silence.
std::vector<Resultado> simular(const ModeloSimulado &m) {
    std::vector<Resultado> r;
    // The order of these objects matters: they are destroyed in reverse, so the scale goes first,
    // then the simulator joins its thread, then socat is stopped, and the folder that holds its
    // links goes last.
    TempDir tmp;
    SocatPty pty(tmp.path());
    // Reported as expected 0 but read 1, a pair that can never pass the comparison, so a missing
    // socat shows up as a failure and not as an empty, passing list.
    if (!pty.Pronto())
        return {{"socat não iniciou", 0, 1}};
    SimuladorBalanca sim(pty.PortaTeste(), m.pedido);
    TFscBAL bal;
    bal.SetModelo(m.modelo);
    bal.SetPorta(pty.PortaPrograma());
    for (const auto &c : m.cenas) {
        // A list of one entry repeats, so a model that asks several times in one reading gets the
        // same frame each time.
        sim.Responder({c.resposta});
        // Frames of the previous scene still on their way are purged when the port opens.
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        r.push_back({bal.ModeloStr() + " " + std::to_string(m.modelo) + ": " + kNomesEstado[c.estado],
                     c.esperado, bal.LePeso(kTimeout)});
    }
    sim.Responder({});
    // The simulator thread may already have picked up an old frame when the list is emptied. The
    // wait lets it arrive before the clock starts, so it does not count as an answer from the
    // silent scale.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    const auto inicio = std::chrono::steady_clock::now();
    const double lido = bal.LePeso(kTimeoutSilencio);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - inicio)
            .count();
    // The time-out, the fixed pauses (200 ms, 600 ms for Urano POP), and for the models that keep asking
    // one read of at least 1000 ms.
    const long long limite = kTimeoutSilencio + (m.modelo == balUranoPOP ? 600 : 200) + (m.ciclo ? 1000 : 0);
    // Silence must give -9 for every model, and only this entry carries a limit. Filizola gets 300
    // + 200 + 1000 = 1500 ms, Urano POP 300 + 600 = 900 ms and Toledo 300 + 200 = 500 ms.
    r.push_back({bal.ModeloStr() + " " + std::to_string(m.modelo) + ": " + kNomesEstado[Silencio], -9, lido,
                 ms, limite});
    return r;
}

} // namespace

// Every model against the simulator, each on its own line so that they run side by side.
TEST(Balanca, TodosOsModelosNoSimulador) {
    std::vector<std::future<std::vector<Resultado>>> tarefas;
    // The tasks keep references to elements of this vector, so it must not change while they run.
    const auto todos = modelos();
    // A model added to or dropped from the table must be matched here and in the count of the 1.25
    // kg test.
    ASSERT_EQ(todos.size(), 33u);
    for (const auto &m : todos)
        tarefas.push_back(std::async(std::launch::async, [&m] { return simular(m); }));
    for (auto &t : tarefas) {
        // get() waits for that model's worker and rethrows an exception it ended with. The workers
        // run side by side, but results are checked in table order.
        for (const auto &r : t.get()) {
            SCOPED_TRACE(r.onde);
            EXPECT_NEAR(r.lido, r.esperado, 1e-9);
            // The extra 700 ms leave room for delays while all the models run at once: Toledo's
            // silent reading may take 500 + 700 = 1200 ms.
            if (r.limiteMs > 0) {
                EXPECT_LE(r.ms, r.limiteMs + 700) << "a leitura passou do tempo de espera";
            }
        }
    }
}

// Feeds replies to the interpreter with no port open, one special rule per case. The regra text
// goes into the trace, so a failure names the rule that broke.
TEST(Balanca, RegrasDeResposta) {
    struct Case {
        TFscBALModelo modelo;
        std::string resposta;
        double esperado;
        const char *regra;
    };
    // Scaling depends on the model. Digitron reads 00123 as 123 / 100 = 1.23 and Alfa reads 001234
    // as 12.34, while the models listed under grams divide by 1000. For the Toledo 2090 the length
    // counted from STX decides: 16 characters make 0001500 into 1.5 (negated by the r), 17 make
    // 0001234 into 12.34. AFTS sends its digits backwards, so 432100 is 001234.
    const Case cases[] = {
        {balToledo, STX + "1.234kg" + CR, 1.234, "protocolo C ignora kg"},
        {balToledo, STX + "1.234" + CR, 1.234, "protocolo C"},
        {balFilizola, STX + "01,234" + ETX, 1.234, "vírgula ou ponto"},
        {balToledo2090, "x" + CR + STX + "xrx0001500     ", -1.5, "r nega o peso"},
        {balToledo2090, "x" + CR + STX + "x x0001234      ", 12.34, "linha de 17 divide por 100"},
        {balLider, SOH + "  1.234E" + STX, 1.234, "brancos viram zeros"},
        {balWeightechWT27R_ETH, "S  g     001234", 1.234, "unidade g em gramas"},
        {balWeightechWT27R_ETH, "S  kg    999999", -10, "seis noves"},
        {balMagna, TAB + " 1.234kg" + CR, 1.234, "do TAB ao k"},
        {balDigitron, STX + "00123" + ETX, 1.23, "inteiro por 100"},
        {balAlfa, "xxxx001234", 12.34, "inteiro por 100"},
        {balCapital, "E001.234X" + CR, 1.234, "depois do último E"},
        // Digits without a decimal point are grams.
        {balSaturno, "\xB0\xB1\xB2\xB3\xB4\xB5", 12.345, "dígitos codificados sem separador"},
        {balAFTS, "X432100 ", 1.234, "invertido sem separador"},
        {balMuller, "+001.234", 1.234, "sem ETX só os dígitos"},
        {balMarelCG62XL, STX + std::string(13, 'x') + "   001234", 1.234, "inteiro em gramas"},
        {balToledo9091_8530_8540, STX + "xx 001234", 1.234, "quarto caractere em branco"},
        // Bytes before the STX do not move the weight's window.
        {balPrecision, "ruido" + STX + " 001234" + CR, 1.234, "janela dentro do quadro"},
        {balLenkeLK2500, "ruido" + STX + "0001234  " + CR, 1.234, "janela dentro do quadro"},
        {balUranoPOP, "peso 1.234 kg", 1.234, "seis antes de kg"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.regra) + " / modelo " + std::to_string(c.modelo));
        // A new object per case, so that no window or last reply carries over from the case
        // before.
        TFscBAL bal;
        bal.SetModelo(c.modelo);
        EXPECT_NEAR(bal.InterpretarRepostaPeso(c.resposta), c.esperado, 1e-9);
    }
}

// 1,250 kg on the scale, in every form each model sends it: whatever the model, the sale gets 1.25 kg.
TEST(Balanca, UmQuiloEDuzentosECinquentaEmTodosOsModelos) {
    struct Case {
        TFscBALModelo modelo;
        std::string resposta;
    };
    const std::string x13(13, 'x');
    // Several models appear twice, with and without a decimal point. Digitron and Alfa appear only
    // with one, because they divide a bare whole number by 100, as the rules test shows.
    const Case cases[] = {
        {balFilizola, STX + "01.250" + ETX},
        {balFilizola, STX + "01250" + ETX},
        {balToledo, STX + "001250" + ETX},
        {balToledo, STX + "1.250" + CR},
        {balToledo2090, "ECO" + CR + STX + "   0001250     " + CR},
        {balToledo2180, "`01.250" + CR},
        {balUrano, "PESO L: 1.250kg" + CR},
        {balLucasTec, "PESO 1.250 kg L 0.000 kg T 1.250 kg B " + CR},
        {balMagna, TAB + " 1.250kg" + CR},
        {balDigitron, STX + "01.250" + ETX},
        {balMagellan, STX + "01.250" + ETX},
        {balMagellan, STX + "01250" + ETX},
        {balUranoPOP, "PESO L: 01,250kg"},
        {balLider, SOH + "  1.250E" + STX},
        {balRinnert, "+001.250" + ETX},
        {balMuller, "+01.250" + ETX},
        {balMuller, "+01.250"},
        {balMuller, "+0001250"},
        {balSaturno, "\xB1.\xB2\xB5\xB0" + CR},
        {balSaturno, "\xB0\xB0\xB1\xB2\xB5\xB0" + CR},
        {balAFTS, "=052.100" + CR + LF},
        {balAFTS, "X052100 " + CR + LF},
        {balGenerica, STX + "1.250" + ETX},
        {balLibratek, "ST,GS,+0001.250kg\r\n"},
        {balMicheletti, "xxx001.250"},
        {balAlfa, "xxxx01.250"},
        {balToledo9091_8530_8540, STX + "xx001250" + ETX},
        {balToledo9091_8530_8540, STX + "xx 001250" + ETX},
        {balWeightechWT1000, LF + "0" + std::string(17, ' ') + "001.250"},
        {balMarelCG62XL, STX + x13 + "    1.250"},
        {balMarelCG62XL, STX + x13 + "   001250"},
        {balWeightechWT3000_ABS, LF + "0" + std::string(6, ' ') + "001.250  "},
        {balToledo2090N, STX + "x x001250000000" + ETX},
        {balToledoBCS21, STX + "S+0001.250" + CR},
        {balPrecision, STX + " 001250" + CR},
        {balDigitron_UL, "@001.250" + CR},
        {balLibratekWT3000IR, "ST,GS,+0001.250kg\r\n"},
        {balToledoTi420, "`01.250" + CR},
        {balWeightechWT27R_ETH, "S  kg    01.250" + CR + LF},
        {balWeightechWT27R_ETH, "S  g     001250" + CR + LF},
        {balCapital, "E001.250X" + CR},
        {balMarte, STX + "1.250" + ETX},
        {balLenkeLK2500, STX + "0001250  " + CR},
    };
    // A set, because models with several forms would otherwise be counted more than once. The
    // final size check fails when a model has no case here, even if all the weights are right.
    std::set<TFscBALModelo> vistos;
    for (const auto &c : cases) {
        TFscBAL bal;
        bal.SetModelo(c.modelo);
        SCOPED_TRACE(bal.ModeloStr() + " " + std::to_string(c.modelo) + ": " + c.resposta);
        EXPECT_NEAR(bal.InterpretarRepostaPeso(c.resposta), 1.25, 1e-9);
        vistos.insert(c.modelo);
    }
    EXPECT_EQ(vistos.size(), 33u) << "um modelo sem a sua resposta";
}

TEST(Balanca, JanelaDoModeloGenerico) {
    TFscBAL bal;
    bal.SetModelo(balGenerica);
    // Without a window the whole reply is the weight.
    EXPECT_NEAR(bal.InterpretarRepostaPeso(STX + " 1,234 kg" + ETX + CR), 1.234, 1e-9);
    // From here on the window takes in a whole five-character reply, so the cases below are all
    // that length except the empty one.
    bal.SetPosIni(1);
    bal.SetPosFim(5);
    struct Case {
        const char *resposta;
        double esperado;
    };
    // Without a separator the digits are grams, so 01234 is 1.234 kg; comma and point mean the
    // same. A window full of I, N or S gives its code, and a reply with no number, or no reply at
    // all, gives 0.
    const Case cases[] = {{"01234", 1.234}, {"1,234", 1.234}, {"1.234", 1.234}, {"IIIII", -1},
                          {"NNNNN", -2},    {"SSSSS", -10},   {"?????", 0},     {"", 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.resposta);
        EXPECT_NEAR(bal.InterpretarRepostaPeso(c.resposta), c.esperado, 1e-9);
    }
}

TEST(Balanca, TrocaDeModelo) {
    TFscBAL bal;
    bal.SetModelo(balLibratek);
    // This fits the frame ST,GS,+0001.234kg: the sign is character 7, counting from one, and
    // "+0001.234" is nine characters long.
    EXPECT_EQ(bal.PosIni(), 7); // its own window, not the previous driver's
    EXPECT_EQ(bal.PosFim(), 9);
    EXPECT_EQ(bal.ModeloStr(), "Libratek");
    bal.SetModelo(balGenerica);
    // Start 0 means no window; this is the state in which the generic model reads the whole reply.
    EXPECT_EQ(bal.PosIni(), 0);
    bal.SetPosIni(2);
    bal.SetPosFim(6);
    bal.SetArqLOG("/tmp/nao-usado.log");
    bal.SetModelo(balMarte); // a window the caller set goes with the scale
    EXPECT_EQ(bal.PosIni(), 2);
    EXPECT_EQ(bal.PosFim(), 6);
    EXPECT_EQ(bal.ArqLOG(), "/tmp/nao-usado.log");

    // A value outside the known models is not an error: like balNenhum below, it ends up on the
    // generic driver.
    bal.SetModelo(static_cast<TFscBALModelo>(40));
    EXPECT_EQ(bal.ModeloStr(), "Generica");
    bal.SetModelo(balNenhum);
    EXPECT_EQ(bal.ModeloStr(), "Generica");

    // A new driver puts the serial settings back to their defaults: the speed is set after the model.
    bal.Device().SetBaud(4800);
    bal.SetModelo(balToledo);
    EXPECT_EQ(bal.Device().Baud(), 9600);

    // With the port name "NULL" the scale can be activated without any device, which is all that
    // is needed to show that an active scale refuses a new model.
    bal.SetPorta("NULL");
    bal.Ativar();
    // Written out instead of using EXPECT_THROW so that the message itself can be compared; FAIL()
    // catches the case where nothing is thrown.
    try {
        bal.SetModelo(balFilizola);
        FAIL();
    } catch (const EFscDeviceErro &e) {
        EXPECT_STREQ(e.what(), "Não é possível mudar o Modelo com FscBAL Ativo");
    }
    // The refused change leaves the earlier model in place.
    EXPECT_EQ(bal.Modelo(), balToledo);
}

class BalancaSimulada : public ::testing::Test {
protected:
    // A fatal failure here makes googletest skip the test body, so the tests can rely on both
    // device paths being filled in.
    void SetUp() override { ASSERT_TRUE(pty.Pronto()); }
    // Must stay declared before pty, whose initializer already calls tmp.path().
    TempDir tmp;
    SocatPty pty{tmp.path()};
};

TEST_F(BalancaSimulada, GenericaPedeDeNovoEnquantoInstavelEFechaAoFim) {
    SimuladorBalanca sim(pty.PortaTeste(), Pedido::Enq);
    // Two unstable replies and then a weight: the driver has to ask three times within one LePeso
    // call. The simulator's count of requests below proves that it did.
    sim.Responder({STX + "IIIII" + ETX, STX + "IIIII" + ETX, STX + "01.234" + ETX});
    TFscBAL bal;
    bal.SetModelo(balGenerica);
    bal.SetPorta(pty.PortaPrograma());
    bal.SetArqLOG(tmp / "balanca.log");
    std::vector<double> avisados;
    bal.OnLePeso = [&](double p, const std::string &) { avisados.push_back(p); };
    EXPECT_NEAR(bal.LePeso(5000), 1.234, 1e-9);
    EXPECT_EQ(sim.PedidosRecebidos(), 3);
    EXPECT_FALSE(bal.Ativo()); // an inactive scale is closed again
    EXPECT_FALSE(bal.Device().Ativo());
    // The callback runs once for the whole reading, not for each of the unstable replies in
    // between.
    ASSERT_EQ(avisados.size(), 1u);
    EXPECT_NEAR(bal.UltimoPesoLido(), 1.234, 1e-9);

    const std::string log = lerArquivo(tmp / "balanca.log");
    EXPECT_NE(log.find("ATIVAR - "), std::string::npos);
    EXPECT_NE(log.find(" - Modelo: Generica - Porta: " + pty.PortaPrograma()), std::string::npos);
    // Control bytes appear in the log by name in brackets, so the searches use [ENQ] and [STX] and
    // not the raw bytes.
    EXPECT_NE(log.find(" TX -> [ENQ]"), std::string::npos);
    EXPECT_NE(log.find(" RX <- [STX]IIIII[ETX]"), std::string::npos);
    EXPECT_NE(log.find("UltimoPesoLido: 1.234 - Resposta: [STX]01.234[ETX]"), std::string::npos);
}

TEST_F(BalancaSimulada, Toledo2090LeORestoSemLimpar) {
    ExtremoPty longe(pty.PortaTeste());
    TFscBAL bal;
    bal.SetModelo(balToledo2090);
    bal.SetPorta(pty.PortaPrograma());
    // Activation has to come before the write below, because opening the port purges input that is
    // already there.
    bal.Ativar();
    // An answer already waiting is read: this model's request does not purge the input.
    longe.Escrever("x" + CR + STX + "x x0001234     " + CR);
    // Gives the bytes time to pass through socat, so that they are waiting before the reading
    // starts.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_NEAR(bal.LePeso(1000), 1.234, 1e-9);
    // The scale was active before the call and stays so; LePeso closes it only if it was inactive
    // before.
    EXPECT_TRUE(bal.Ativo());
    // The request still went out, exactly once, although the answer was already there.
    EXPECT_EQ(longe.Ler(200), "\x05");
}

// An open error reaches the caller as an exception, both from an explicit activation and from the
// one LePeso does itself. In neither case may the scale be left marked as active.
TEST(BalancaPorta, PortaQueNaoAbreDeixaABalancaInativa) {
    TFscBAL bal;
    bal.SetModelo(balToledo);
    bal.SetPorta("/dev/pts/99999");
    EXPECT_THROW(bal.LePeso(500), EFscDeviceErro);
    EXPECT_FALSE(bal.Ativo());
    EXPECT_THROW(bal.Ativar(), EFscDeviceErro);
    EXPECT_FALSE(bal.Ativo());
}

namespace {

// A host whose timers the test fires by hand.
class HostManual : public IDeviceHost {
public:
    void ProcessarMensagens() override {}
    // Stores the callback instead of scheduling it; the test calls acao to play one tick. Each
    // start replaces the stored callback and gets a new id.
    int IniciarTimer(int intervaloMs, std::function<void()> f) override {
        intervalo = intervaloMs;
        acao = std::move(f);
        return ++ultimo;
    }
    void PararTimer(int id) override {
        // Only the newest timer can be cleared: after timers 1 and 2 were started, stopping 1
        // leaves the callback of 2 in place.
        if (id == ultimo)
            acao = nullptr;
    }
    int intervalo = 0;
    int ultimo = 0;
    std::function<void()> acao;
};

} // namespace

TEST_F(BalancaSimulada, MonitoramentoLeOQueABalancaEnviaSozinha) {
    ExtremoPty longe(pty.PortaTeste());
    // The scale is given a pointer to this host, so the host is declared first and outlives it.
    HostManual host;
    TFscBAL bal;
    bal.SetHost(&host);
    bal.SetModelo(balFilizola);
    bal.SetPorta(pty.PortaPrograma());
    std::vector<double> avisados;
    bal.OnLePeso = [&](double p, const std::string &) { avisados.push_back(p); };
    bal.SetMonitorarBalanca(true);
    EXPECT_FALSE(host.acao); // only while active
    bal.Ativar();
    ASSERT_TRUE(host.acao);
    EXPECT_EQ(host.intervalo, 200);

    host.acao(); // nothing waiting: no reading
    EXPECT_TRUE(avisados.empty());
    longe.Escrever(STX + "02.500" + ETX);
    // The tick reads only what has already arrived, so firing it right after the write could find
    // nothing.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    host.acao();
    ASSERT_EQ(avisados.size(), 1u);
    EXPECT_NEAR(avisados[0], 2.5, 1e-9);
    ASSERT_TRUE(host.acao); // the timer runs again after the reading

    // Deactivation must stop the timer, which the host shows by dropping its callback.
    bal.Desativar();
    EXPECT_FALSE(host.acao);
}

namespace {

// A scale that sends its frame again and again without any pause, until the test ends.
class BalancaSemPausa {
public:
    BalancaSemPausa(const std::string &dispositivo, std::string quadro) : extremo_(dispositivo) {
        // The frame is captured by copy because the constructor's parameter is gone while the
        // thread still runs. The thread starts in the body, when extremo_ and parar_ are already
        // set up.
        thread_ = std::thread([this, quadro] {
            while (!parar_)
                extremo_.Escrever(quadro, &parar_);
        });
    }
    ~BalancaSemPausa() {
        // The flag is also handed to Escrever: once nobody reads, the line fills up and the thread
        // sits in that write loop. Without the flag there, the join would never return.
        parar_ = true;
        thread_.join();
    }

private:
    ExtremoPty extremo_;
    std::atomic<bool> parar_{false};
    std::thread thread_;
};

} // namespace

TEST_F(BalancaSimulada, BalancaQueNaoParaDeEnviarNaoPrendeALeitura) {
    BalancaSemPausa sim(pty.PortaTeste(), STX + "01.234" + ETX);
    struct Case {
        TFscBALModelo modelo;
        int timeoutMs;
        long long pausasMs; // the fixed pauses of the model's reading
    };
    // One read up to the time-out; a reading loop whose read lasts at least 1000 ms; reads to a CR that
    // never comes.
    const Case cases[] = {{balToledo, 500, 200}, {balGenerica, 300, 200 + 1000}, {balToledo2180, 500, 200}};
    // The weight is not compared, since a reading may start or be cut in the middle of a frame;
    // only duration and size matter.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.modelo);
        TFscBAL bal;
        bal.SetModelo(c.modelo);
        bal.SetPorta(pty.PortaPrograma());
        // Caps what one reading may collect, so that an endless stream cannot grow the reply
        // without end; the size check below uses the same number.
        bal.Device().Serial().LimiteLeitura = 4096;
        bal.SetArqLOG(tmp / "balanca.log");
        const auto inicio = std::chrono::steady_clock::now();
        bal.LePeso(c.timeoutMs);
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - inicio)
                .count();
        // With 300 ms of slack the bounds are 500 + 200 + 300 = 1000 ms for both Toledo models and
        // 300 + 1200 + 300 = 1800 ms for the generic one.
        EXPECT_LE(ms, c.timeoutMs + c.pausasMs + 300);
        EXPECT_LE(bal.UltimaResposta().size(), 4096u);
    }
}

TEST_F(BalancaSimulada, ErroDeLeituraFicaNosLogs) {
    TFscBAL bal;
    bal.SetModelo(balToledo);
    bal.SetPorta(pty.PortaPrograma());
    bal.SetArqLOG(tmp / "balanca.log");
    bal.Device().SetArqLOG(tmp / "device.log");
    // The port opens but nothing plays the far end. Unlike a port that does not open, a time-out
    // is returned as a value and not thrown.
    EXPECT_EQ(bal.LePeso(300), kPesoFalhou); // nobody answers
    // The same text must reach both logs, each with its own prefix: " Erro: " in the scale's and
    // "Exception: " in the device's.
    const std::string texto = "Tempo esgotado aguardando dados de " + pty.PortaPrograma();
    EXPECT_NE(lerArquivo(tmp / "balanca.log").find(" Erro: " + texto), std::string::npos);
    EXPECT_NE(lerArquivo(tmp / "device.log").find("Exception: " + texto), std::string::npos);
}
