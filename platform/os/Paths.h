#pragma once

#include <string>
#include <string_view>

namespace zv::platform::os {

// The data root, which settings write as "C:\Zorvanatec": $ZORVANA_HOME, else $HOME/Zorvanatec.
std::string DataRoot();

// The program folder (logs, cfg, rcv, snd, Report, Schemas, companion programs), with a trailing "/".
std::string PastaDoPrograma();

// Accepts "\" and "/" and returns a path with "/". Windows absolute paths ("C:\Zorvanatec\PDV\x") land
// under the data root: the "C:\Zorvanatec" prefix becomes the data root itself, any other drive-letter
// path becomes data root + "/" + drive letter + rest, so nothing a setting names escapes the data root.
std::string NormalizarCaminho(std::string_view caminho);

// Joins folder and name with exactly one "/" between them.
std::string JuntarCaminho(std::string_view pasta, std::string_view nome);

// Creates the folder and its parents; true when it exists afterwards.
bool CriarPasta(const std::string &pasta);

} // namespace zv::platform::os
