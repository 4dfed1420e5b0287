/*
 * Turns the network settings into a flat config XML and back, as a string or a file. Writing and
 * reading share the tag names and the three text tables, so a tag renamed on one side has to be
 * renamed on the other. LoadFromFile ends in SetXMLString and SaveToFile writes what GerarXML
 * builds.
 */
#include "fiscal/sat/Rede.h"

#include "fiscal/base/sistema.h"
#include "fiscal/base/texto.h"
#include "fiscal/base/xmltexto.h"
#include "platform/os/Paths.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <array>
#include <fstream>
#include <sstream>

namespace zv::sat {

namespace {

// Each table is indexed by its enum in Rede.h, so the order must match: segWPA2 is 3 and gives
// "WPA2". A value added to one needs its text at the same place in the other.
constexpr std::array<const char *, 2> kTipoInter{"ETHE", "WIFI"};
constexpr std::array<const char *, 6> kSeg{"NONE", "WEP", "WPA", "WPA2", "WPA-PERSONAL", "WPA-ENTERPRISE"};
constexpr std::array<const char *, 3> kTipoLan{"DHCP", "PPPoE", "IPFIX"};

// Compares in upper case, so "wifi" gives 1. A text not in the table gives 0, the same value a
// cleared record has: infETHE, segNONE or lanDHCP.
template <size_t N> int indice(const std::array<const char *, N> &textos, const std::string &s) {
    const std::string m = base::Maiusculas(s);
    for (size_t i = 0; i < N; ++i)
        if (m == base::Maiusculas(textos[i]))
            return int(i);
    return 0;
}

} // namespace

std::string TRede::GerarXML(bool ApenasTagsAplicacao) const {
    std::string xml = "<config>";
    // The caller decides what counts as empty. The three enums pass false because their 0 is a
    // real choice, while a proxy of 0 is left out in the short form.
    auto tag = [&](const char *nome, const std::string &valor, bool vazio) {
        if (!ApenasTagsAplicacao || !vazio)
            xml += std::string("<") + nome + ">" + base::EscaparXML(valor, base::EscapeXML::Atributo) + "</" +
                   nome + ">";
    };
    tag("tipoInter", kTipoInter[tipoInter], false);
    tag("SSID", SSID, SSID.empty());
    tag("seg", kSeg[seg], false);
    tag("codigo", codigo, codigo.empty());
    tag("tipoLan", kTipoLan[tipoLan], false);
    tag("lanIP", lanIP, lanIP.empty());
    tag("lanMask", lanMask, lanMask.empty());
    tag("lanGW", lanGW, lanGW.empty());
    tag("lanDNS1", lanDNS1, lanDNS1.empty());
    tag("lanDNS2", lanDNS2, lanDNS2.empty());
    tag("usuario", usuario, usuario.empty());
    tag("senha", senha, senha.empty());
    tag("proxy", std::to_string(proxy), proxy == 0);
    tag("proxy_ip", proxy_ip, proxy_ip.empty());
    tag("proxy_porta", std::to_string(proxy_porta), proxy_porta == 0);
    tag("proxy_user", proxy_user, proxy_user.empty());
    tag("proxy_senha", proxy_senha, proxy_senha.empty());
    return xml + "</config>";
}

bool TRede::SetXMLString(const std::string &AXML) {
    // Clearing first means a tag absent from the XML leaves its default, not the value of an
    // earlier load.
    Clear();
    xmlDoc *doc = xmlReadMemory(AXML.data(), int(AXML.size()), nullptr, "UTF-8",
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!doc)
        return false;
    xmlNode *raiz = xmlDocGetRootElement(doc);
    // Only direct children of the root count, and the root's name is not checked. Unknown tags are
    // skipped, and of a repeated tag the last one wins.
    for (xmlNode *n = raiz ? raiz->children : nullptr; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE)
            continue;
        // libxml2 hands over an allocated copy, so it is freed here once v holds the text.
        xmlChar *c = xmlNodeGetContent(n);
        const std::string v = c ? reinterpret_cast<const char *>(c) : "";
        xmlFree(c);
        const std::string nome = reinterpret_cast<const char *>(n->name);
        if (nome == "tipoInter")
            tipoInter = TTipoInterface(indice(kTipoInter, v));
        else if (nome == "SSID")
            SSID = v;
        else if (nome == "seg")
            seg = TSegSemFio(indice(kSeg, v));
        else if (nome == "codigo")
            codigo = v;
        else if (nome == "tipoLan")
            tipoLan = TTipoLan(indice(kTipoLan, v));
        else if (nome == "lanIP")
            lanIP = v;
        else if (nome == "lanMask")
            lanMask = v;
        else if (nome == "lanGW")
            lanGW = v;
        else if (nome == "lanDNS1")
            lanDNS1 = v;
        else if (nome == "lanDNS2")
            lanDNS2 = v;
        else if (nome == "usuario")
            usuario = v;
        else if (nome == "senha")
            senha = v;
        else if (nome == "proxy")
            proxy = std::atoi(v.c_str());
        else if (nome == "proxy_ip")
            proxy_ip = v;
        else if (nome == "proxy_porta")
            proxy_porta = std::atoi(v.c_str());
        else if (nome == "proxy_user")
            proxy_user = v;
        else if (nome == "proxy_senha")
            proxy_senha = v;
    }
    xmlFreeDoc(doc);
    return true;
}

bool TRede::LoadFromFile(const std::string &AFileName) {
    std::ifstream in(platform::os::NormalizarCaminho(AFileName), std::ios::binary);
    // A file that cannot be opened leaves the current settings as they were, unlike a text that
    // fails to parse, which clears them.
    if (!in)
        return false;
    std::ostringstream s;
    s << in.rdbuf();
    return SetXMLString(s.str());
}

bool TRede::SaveToFile(const std::string &AFileName, bool ApenasTagsAplicacao) const {
    // The old content is dropped on opening. If opening fails, the write does nothing and the
    // result is false.
    std::ofstream out(platform::os::NormalizarCaminho(AFileName), std::ios::binary | std::ios::trunc);
    out << GerarXML(ApenasTagsAplicacao);
    return bool(out);
}

} // namespace zv::sat
