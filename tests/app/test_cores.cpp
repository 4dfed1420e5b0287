// The colours the till's screens paint text with, over their grounds.

#include "platform/ui/Cores.h"

#include <gtest/gtest.h>

namespace {

TEST(Cores, EveryPairTheOperatorReadsHasAContrastOfAtLeast4_5) {
    using zv::platform::ui::Contraste;
    EXPECT_NEAR(Contraste(Qt::black, Qt::white), 21.0, 1e-9);
    EXPECT_NEAR(Contraste(Qt::white, Qt::black), 21.0, 1e-9);
    EXPECT_NEAR(Contraste(QColor(0x77, 0x77, 0x77), QColor(0x77, 0x77, 0x77)), 1.0, 1e-9);
    // The faults this table mends: red on the selection's blue, white on light grey.
    EXPECT_LT(Contraste(Qt::red, QColor(0, 120, 215)), 1.2);
    EXPECT_LT(Contraste(Qt::white, QColor(240, 240, 240)), 1.2);
    for (const auto &par : zv::platform::ui::kParesLeitura) {
        SCOPED_TRACE(par.uso);
        EXPECT_GE(Contraste(QColor::fromRgb(par.texto), QColor::fromRgb(par.fundo)), 4.5);
    }
}

} // namespace
