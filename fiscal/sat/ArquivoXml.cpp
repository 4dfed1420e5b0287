/*
 * Brings CF-e text from disk or memory into the encoding the readers expect, and writes it back as
 * bytes. Loading looks at the byte-order mark and nothing else, so text without a mark comes back
 * undecoded; deciding between UTF-8 and the ANSI page is a separate step, done on the text itself.
 */
#include "fiscal/sat/ArquivoXml.h"

#include "fiscal/base/sistema.h"
#include "fiscal/base/xmltexto.h"
#include "platform/os/CodePage.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace zv::sat::detail {

namespace {

bool Utf8Valido(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        size_t seguintes;
        if (c < 0x80)
            seguintes = 0;
        else if ((c >> 5) == 0x6)
            seguintes = 1;
        else if ((c >> 4) == 0xE)
            seguintes = 2;
        else if ((c >> 3) == 0x1E)
            seguintes = 3;
        else
            return false;
        // A sequence cut off by the end of the text is invalid, and this test keeps the loop below
        // inside the buffer. A two-byte character at i = 0 passes with size 2 (0 + 1 < 2) and
        // fails with size 1.
        if (i + seguintes >= s.size() && seguintes > 0)
            return false;
        for (size_t k = 1; k <= seguintes; ++k)
            if ((static_cast<unsigned char>(s[i + k]) >> 6) != 0x2)
                return false;
        i += seguintes + 1;
    }
    return true;
}

} // namespace

std::string XmlParaNativo(std::string_view Xml) {
    // The declaration is tested first, so declared text skips the byte scan and is never taken as
    // ANSI.
    if (!base::XMLDeclaradoUTF8(Xml) && !Utf8Valido(Xml))
        return platform::os::AnsiParaUtf8(Xml);
    return base::ConverterXMLParaNativo(Xml);
}

std::string LerArquivoXml(const std::string &Arquivo) {
    std::ifstream in(Arquivo, std::ios::binary);
    if (!in)
        throw std::runtime_error("Não foi possível abrir o arquivo \"" + Arquivo + "\".");
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        throw std::runtime_error("Erro lendo o arquivo \"" + Arquivo + "\".");
    if (bytes.starts_with("\xEF\xBB\xBF"))
        return bytes.substr(3);
    if (bytes.starts_with("\xFF\xFE"))
        return platform::os::ConverterPagina(std::string_view(bytes).substr(2), "UTF-16LE", "UTF-8");
    if (bytes.starts_with("\xFE\xFF"))
        return platform::os::ConverterPagina(std::string_view(bytes).substr(2), "UTF-16BE", "UTF-8");
    return bytes;
}

void GravarArquivoXml(const std::string &Arquivo, std::string_view Conteudo) {
    base::GravarTextoEmArquivo(Arquivo, Conteudo, false, false, false);
}

} // namespace zv::sat::detail
