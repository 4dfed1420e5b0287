#pragma once

#include "devices/FscDeviceClass.h"

#include <string>
#include <vector>

namespace zv::devices {

// The print queues raw jobs go to. The program uses CUPS; tests give their own.
class IImpressorasRaw {
public:
    virtual ~IImpressorasRaw() = default;
    virtual std::vector<std::string> Listar() = 0;
    // Position of the default queue in Listar(), -1 when there is none.
    virtual int IndicePadrao() = 0;
    // One raw job; raises EFscDeviceErro with the reason when the queue refuses any step.
    virtual void ImprimirRaw(const std::string &impressora, const std::string &documento,
                             const std::string &dados) = 0;
};

// CUPS: the destinations of the local server (lpstat -e), raw documents.
IImpressorasRaw &ImpressorasCups();

// Raw print jobs on a print queue: "RAW:" + queue, "*" for the default queue, or a queue's name.
class TFscDeviceRaw : public TFscDeviceClass {
public:
    explicit TFscDeviceRaw(TFscDevice *AOwner) : TFscDeviceClass(AOwner) {}
    const char *NomeClasse() const override { return "TFscDeviceRaw"; }

    void Conectar(const std::string &APorta, int ATimeOutMilissegundos) override;
    void EnviaString(const std::string &AString) override;

    void AcharPortasRAW(std::vector<std::string> &AStringList);
    int GetLabelPrinterIndex(const std::string &APrinterName);
    int GetPrinterIndex();

private:
    std::vector<std::string> impressoras_;
};

} // namespace zv::devices
