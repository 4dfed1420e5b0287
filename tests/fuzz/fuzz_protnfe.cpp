// The protocol step of a situation answer (consSitNFe): the answer read, its protNFe element written anew
// and wrapped with the note into nfeProc, as the consultation files an authorised note. Whatever the
// answer holds, an nfeProc built from it is well-formed XML, so the protocol cannot break the stored note.
#include "AlvoFuzz.h"

#include "fiscal/base/xmltexto.h"
#include "fiscal/dfe/NFeConsulta.h"
#include "fiscal/dfe/RetConsSitNFe.h"
#include "fiscal/nfe/ProcNFe.h"

#include <libxml/parser.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

const std::string &nota() {
    static const std::string texto = [] {
        std::ifstream f(ZV_NOTA, std::ios::binary);
        std::ostringstream s;
        s << f.rdbuf();
        return zv::base::RemoverDeclaracaoXML(s.str());
    }();
    return texto;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *dados, size_t tamanho) {
    zv::dfe::TRetConsSitNFe ret;
    ret.Leitor.Arquivo = zv::fuzz::Texto(dados, tamanho);
    try {
        ret.LerXml();
    } catch (const std::exception &) {
        return 0;
    }
    if (ret.XMLprotNFe.empty())
        return 0;
    const std::string protocolo = zv::dfe::TNFeConsulta::NormalizarElemento(ret.XMLprotNFe);
    if (protocolo.empty())
        return 0;
    zv::nfe::TProcNFe proc;
    proc.XML_NFe = nota();
    proc.XML_prot = protocolo;
    proc.Versao = ret.protNFe->Versao.empty() ? "4.00" : ret.protNFe->Versao;
    try {
        proc.GerarXML();
    } catch (const std::exception &) {
        return 0;
    }
    const std::string &xml = proc.Gerador.ArquivoFormatoXML;
    if (xml.empty())
        return 0;
    xmlDoc *doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, "UTF-8",
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!doc) {
        std::fprintf(stderr, "nfeProc malformado:\n%s\n", xml.c_str());
        std::abort();
    }
    xmlFreeDoc(doc);
    return 0;
}
