/*
 * Exercises the base classes through their public calls: an owning object list, a timer with its
 * own thread, a value stored as text, and a list of HTTP header lines. Ownership is checked by
 * counting live objects, and the timer by counting handler calls over short real waits. The value
 * and header tests reuse one object from step to step, so the order of their statements matters.
 */
#include "fiscal/base/FscException.h"
#include "fiscal/base/FscInformacao.h"
#include "fiscal/base/FscObjectList.h"
#include "fiscal/base/FscThreadTimer.h"
#include "fiscal/base/HttpHeader.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <string>
#include <thread>

using namespace zv::base;
using namespace std::chrono_literals;

namespace {
struct Item {
    int codigo;
    std::string nome;
    // Live objects, raised by the constructor and lowered by the destructor. A copied Item would
    // lower it without having raised it, so the counts hold only while the list moves pointers and
    // never copies items.
    static inline int vivos = 0;
    Item(int c, std::string n) : codigo(c), nome(std::move(n)) { ++vivos; }
    ~Item() { --vivos; }
};
} // namespace

TEST(FscObjectList, PosseOrdenacaoEBuscaBinaria) {
    {
        TFscObjectList<Item> l;
        EXPECT_EQ(l.Add(std::make_unique<Item>(30, "c")), 0u);
        EXPECT_EQ(l.Add(std::make_unique<Item>(10, "a")), 1u);
        l.Insert(0, std::make_unique<Item>(20, "b"));
        EXPECT_EQ(l.Count(), 3u);
        EXPECT_EQ(l[0].codigo, 20);
        l.Sort([](const Item &a, const Item &b) { return a.codigo < b.codigo; });
        EXPECT_EQ(l[0].nome, "a");
        EXPECT_EQ(l[2].nome, "c");
        // Returns negative, zero or positive, as the binary search expects. It must agree with the
        // order used by Sort, or Find would look in the wrong half.
        auto comparar = [](const Item &i, int chave) { return i.codigo - chave; };
        size_t idx = 99;
        EXPECT_TRUE(l.Find(20, comparar, idx));
        EXPECT_EQ(idx, 1u);
        // On a miss idx receives the place where the key would keep the order: in 10, 20, 30, key
        // 25 belongs at 2 and key 5 at 0.
        EXPECT_FALSE(l.Find(25, comparar, idx));
        EXPECT_EQ(idx, 2u);
        EXPECT_FALSE(l.Find(5, comparar, idx));
        EXPECT_EQ(idx, 0u);
        EXPECT_EQ(l.IndexOf(l.Items(2)), 2);
        // The replaced item is destroyed: four objects exist for a moment, then three.
        l.SetItem(0, std::make_unique<Item>(1, "z"));
        EXPECT_EQ(Item::vivos, 3);
        // Extract hands ownership to the caller, so the list shrinks but the object lives until
        // fora leaves the scope. Delete, further on, destroys its item at once.
        auto fora = l.Extract(0);
        EXPECT_EQ(l.Count(), 2u);
        EXPECT_EQ(Item::vivos, 3);
        l.Delete(0);
        EXPECT_EQ(Item::vivos, 2);
    }
    EXPECT_EQ(Item::vivos, 0);
}

TEST(FscThreadTimer, IntervaloZeroEDesligarSemDisparo) {
    std::atomic<int> disparos{0};
    {
        // Declared after the counter and in an inner scope, so the timer is gone before the
        // counter its handler refers to.
        TFscThreadTimer t;
        t.SetOnTimer([&](TFscThreadTimer &) { ++disparos; });
        // A zero interval keeps the timer off even when it is switched on.
        t.SetInterval(0);
        t.SetEnabled(true);
        EXPECT_FALSE(t.Enabled());
        std::this_thread::sleep_for(50ms);
        EXPECT_EQ(disparos.load(), 0);

        t.SetInterval(200);
        t.SetEnabled(true);
        std::this_thread::sleep_for(20ms);
        t.SetEnabled(false); // wakes the waiting thread, which runs no handler
        // Waits past the moment, 200 ms after the start, when the cancelled shot would have come.
        std::this_thread::sleep_for(300ms);
        EXPECT_EQ(disparos.load(), 0);
    }
}

TEST(FscThreadTimer, DisparaPeloExecutorAteSerDesligado) {
    std::atomic<int> disparos{0}, pelaFila{0};
    // The executor receives each handler call as a task and decides where it runs; this one counts
    // it and runs it on the spot.
    TFscThreadTimer t([&](const std::function<void()> &tarefa) {
        ++pelaFila;
        tarefa();
    });
    t.SetInterval(10);
    // The handler switches off its own timer, so SetEnabled(false) must not wait for the running
    // handler to end.
    t.SetOnTimer([&](TFscThreadTimer &sender) {
        if (++disparos == 3)
            sender.SetEnabled(false);
    });
    t.SetEnabled(true);
    // Waits up to about one second, leaving early at the third shot; the 50 ms afterwards span
    // five intervals and would reveal a fourth.
    for (int i = 0; i < 200 && disparos.load() < 3; ++i)
        std::this_thread::sleep_for(5ms);
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(disparos.load(), 3);
    EXPECT_EQ(pelaFila.load(), 3);
}

TEST(FscInformacao, FormasDeTexto) {
    TFscInformacao i;
    i.SetAsFloat(12.5);
    // Floats are kept as digits without a separator, with two decimals by default and at least one
    // whole digit: 12.5 is "1250" and 0.07 is "007".
    EXPECT_EQ(i.AsString(), "1250");
    EXPECT_EQ(i.Tipo, tiFloat);
    i.SetAsFloat(0.07);
    EXPECT_EQ(i.AsString(), "007");
    EXPECT_DOUBLE_EQ(i.AsFloat(), 0.07);
    // Zero is stored as empty text, which reads back as 0.
    i.SetAsFloat(0);
    EXPECT_EQ(i.AsString(), "");
    EXPECT_DOUBLE_EQ(i.AsFloat(), 0);
    // Separators are dropped before the decimals are applied, so all three texts become 1250 /
    // 100.
    for (const char *t : {"1.250", "12,50", "1250"}) {
        i.SetAsString(t);
        EXPECT_DOUBLE_EQ(i.AsFloat(), 12.5) << t;
    }
    // The sign of the digit count is ignored. With three decimals 1.2346 becomes 1234.6 and is
    // rounded to 1235.
    i.SetFloatDecimalDigits(-3);
    EXPECT_EQ(i.FloatDecimalDigits(), 3);
    i.SetAsFloat(1.2346);
    EXPECT_EQ(i.AsString(), "1235");

    i.SetAsInteger(0);
    EXPECT_EQ(i.AsString(), "");
    i.SetAsInt64(-123456789012);
    EXPECT_EQ(i.AsInt64(), -123456789012);
    i.SetAsString(" 42 ");
    EXPECT_EQ(i.AsInteger(), 42);
    i.SetAsString("4x");
    EXPECT_EQ(i.AsInteger(), 0);
    i.SetAsBoolean(true);
    EXPECT_EQ(i.AsString(), "1");
    EXPECT_TRUE(i.AsBoolean());

    const TDateTime dt = CodificarDataHora(2023, 7, 4, 9, 8, 7);
    i.SetAsDate(dt);
    EXPECT_EQ(i.AsString(), "04072023");
    EXPECT_DOUBLE_EQ(i.AsDate(), CodificarDataHora(2023, 7, 4));
    // A two-digit year falls in the current century, so the expected date is built from today's
    // year instead of a fixed one.
    i.SetAsString("040723");
    const int seculo = DecodificarDataHora(DataHoraAtual()).Ano / 100;
    EXPECT_DOUBLE_EQ(i.AsDate(), CodificarDataHora(seculo * 100 + 23, 7, 4));
    // 31 February is no date and reads as 0.
    i.SetAsString("310223");
    EXPECT_DOUBLE_EQ(i.AsDate(), 0);
    i.SetAsTime(dt);
    EXPECT_EQ(i.AsString(), "090807");
    // Times are fractions of a day: 32887 seconds out of 86400.
    EXPECT_NEAR(i.AsTime(), (9 * 3600 + 8 * 60 + 7) / 86400.0, 1e-9);
    i.SetAsTimeStamp(dt);
    // This form is day, month, hour, minute and second, without the year; the SQL form below
    // starts with the four-digit year.
    EXPECT_EQ(i.AsString(), "0407090807");
    EXPECT_EQ(i.Tipo, tiDateTime);
    i.SetAsTimeStampSQL(dt);
    EXPECT_EQ(i.AsString(), "20230704090807");
    EXPECT_NEAR(i.AsTimeStampSQL(), dt, 1e-9);
    i.SetAsString("20230704");
    EXPECT_DOUBLE_EQ(i.AsTimeStampSQL(), CodificarDataHora(2023, 7, 4));
    i.SetAsDate(0);
    EXPECT_EQ(i.AsString(), "");

    // The literal is split because \x02AB would be read as one hexadecimal escape, and the length
    // is given because the last byte is a zero.
    i.SetAsBinary(std::string("\x02"
                              "AB\x00",
                              4));
    EXPECT_EQ(i.AsString(), "\\x02AB\\x00");
    EXPECT_EQ(i.AsBinary(), std::string("\x02"
                                        "AB\x00",
                                        4));
}

TEST(HttpHeader, ListaDeCabecalhos) {
    THttpHeader h;
    EXPECT_EQ(h.AddHeader("Content-Type", "text/xml"), 0);
    EXPECT_EQ(h.AddHeader("SOAPAction", "x"), 1);
    // Adding a name already present replaces its line in place and returns the old index, so the
    // list stays at two lines.
    EXPECT_EQ(h.AddHeader("Content-Type", "application/soap+xml"), 0);
    EXPECT_EQ(h.Linhas.size(), 2u);
    EXPECT_EQ(h.GetHeaderValue("Content-Type"), "application/soap+xml");
    EXPECT_EQ(h.GetHeaderIndex("Content"), 0); // a prefix matches the first such line
    EXPECT_EQ(h.GetHeaderIndex("content-type"), -1);
    EXPECT_EQ(h.GetHeaderValue(5), "");
    // Linhas is open to callers, so a line without a colon can get in; its value reads as empty.
    h.Linhas.push_back("SemDoisPontos");
    EXPECT_EQ(h.GetHeaderValue(2), "");
    EXPECT_THROW(throw EFscException("Falha"), std::runtime_error);
}
