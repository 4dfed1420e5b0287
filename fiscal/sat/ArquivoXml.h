#pragma once

// Text and file steps shared by the CF-e documents (internal to this folder).

#include <string>
#include <string_view>

namespace zv::sat::detail {

// The text for the readers: without its UTF-8 declaration. A text that is neither declared nor valid
// UTF-8 is taken as Windows-1252, as an older till wrote it.
std::string XmlParaNativo(std::string_view Xml);
// The bytes of the file as they are; a byte-order mark only selects the encoding (UTF-16 files are
// brought to UTF-8) and is dropped. Raises when the file cannot be read.
std::string LerArquivoXml(const std::string &Arquivo);
// Writes the bytes, replacing an existing file, with no line break added and no folders created.
void GravarArquivoXml(const std::string &Arquivo, std::string_view Conteudo);

} // namespace zv::sat::detail
