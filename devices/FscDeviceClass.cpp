/*
 * Supplies the default behaviour of a channel: calls are logged through the owning device, and
 * LeByte and Limpar are built on the channel's own LeString.
 */
#include "devices/FscDeviceClass.h"

#include "devices/FscDevice.h"

namespace zv::devices {

TFscDeviceClass::TFscDeviceClass(TFscDevice *AOwner) : fpOwner(AOwner) {
    // GravaLog uses the owner without a test, so null is refused here.
    if (!AOwner)
        throw EFscDeviceErro("Dono de TFscDeviceClass deve ser TFscDevice");
}

void TFscDeviceClass::GravaLog(const std::string &AString, bool Traduz) {
    fpOwner->GravaLog(AString, Traduz);
}

void TFscDeviceClass::Conectar(const std::string &APorta, int ATimeOutMilissegundos) {
    GravaLog(std::string("   ") + NomeClasse() + ".Conectar(" + APorta + ", " +
             std::to_string(ATimeOutMilissegundos) + ")");
    fpPorta = APorta;
}

void TFscDeviceClass::Desconectar(bool IgnorarErros) {
    GravaLog(std::string("   ") + NomeClasse() + ".Desconectar(" + (IgnorarErros ? "True" : "False") + ")");
}

uint8_t TFscDeviceClass::LeByte(int ATimeOutMilissegundos) {
    const std::string s = LeString(ATimeOutMilissegundos, 1, "");
    // Zero can mean a zero byte or nothing read.
    return s.empty() ? 0 : static_cast<uint8_t>(s[0]);
}

void TFscDeviceClass::Limpar() {
    // Discards input until a 100 ms read returns nothing.
    while (!LeString(100, 0, "").empty()) {
    }
}

} // namespace zv::devices
