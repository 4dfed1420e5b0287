/*
 * Checks that AjustarProcesso names the system's zone file in TZ when TZ is unset, without moving
 * local time, and leaves a zone already chosen alone.
 */
#include "platform/os/Processo.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

using zv::test::ScopedEnv;

namespace {

// The offset from UTC the C library gives for local noon of 1 July 2026.
long DeslocamentoLocal() {
    // tm_year counts from 1900 and tm_mon from 0; tm_isdst -1 lets mktime decide on summer time.
    std::tm tm{};
    tm.tm_year = 126;
    tm.tm_mon = 6;
    tm.tm_mday = 1;
    tm.tm_hour = 12;
    tm.tm_isdst = -1;
    const time_t t = mktime(&tm);
    std::tm local{};
    localtime_r(&t, &local);
    return local.tm_gmtoff;
}

std::string TZ() {
    const char *v = std::getenv("TZ");
    return v ? v : "(nenhum)";
}

} // namespace

TEST(Processo, SystemZoneIsNamedOnceAndAZoneAlreadySetIsKept) {
    ScopedEnv guarda("TZ", "");
    // An empty TZ is still a set one, so the variable has to be removed.
    unsetenv("TZ");
    tzset();
    const long doSistema = DeslocamentoLocal();
    zv::platform::os::AjustarProcesso();
    EXPECT_EQ(TZ(), ":/etc/localtime");
    EXPECT_EQ(DeslocamentoLocal(), doSistema);

    setenv("TZ", "America/Sao_Paulo", 1);
    tzset();
    zv::platform::os::AjustarProcesso();
    EXPECT_EQ(TZ(), "America/Sao_Paulo");
    EXPECT_EQ(DeslocamentoLocal(), -3 * 3600);
}
