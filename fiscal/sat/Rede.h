#pragma once

// The network settings of the SAT equipment. The till reads part of them from the status answer and
// never sends them; the XML form is this system's own.

#include <string>

namespace zv::sat {

enum TTipoInterface { infETHE, infWIFI };
enum TSegSemFio { segNONE, segWEP, segWPA, segWPA2, segWPA_PERSONAL, segWPA_ENTERPRISE };
enum TTipoLan { lanDHCP, lanPPPoE, lanIPFIX };

class TRede {
public:
    TRede() { Clear(); }

    TTipoInterface tipoInter = infETHE;
    std::string SSID;
    TSegSemFio seg = segNONE;
    std::string codigo;
    TTipoLan tipoLan = lanDHCP;
    std::string lanIP;
    std::string lanMask;
    std::string lanGW;
    std::string lanDNS1;
    std::string lanDNS2;
    std::string usuario;
    std::string senha;
    int proxy = 0;
    std::string proxy_ip;
    int proxy_porta = 0;
    std::string proxy_user;
    std::string proxy_senha;

    void Clear() { *this = TRede(0); }

    // ApenasTagsAplicacao: only the settings that hold a value.
    std::string GerarXML(bool ApenasTagsAplicacao = false) const;
    std::string AsXMLString() const { return GerarXML(); }
    // Reads the settings from their XML; false (and the record cleared) when it is not readable.
    bool SetXMLString(const std::string &AXML);
    bool LoadFromFile(const std::string &AFileName);
    bool SaveToFile(const std::string &AFileName, bool ApenasTagsAplicacao = false) const;

private:
    explicit TRede(int) {}
};

} // namespace zv::sat
