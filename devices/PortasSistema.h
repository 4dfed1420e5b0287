#pragma once

#include <string>

namespace zv::devices {

// Where the port names that settings carry from the Windows till land on this system.
//  "COMn" and "\\.\COMn": the device in cfg/zorvana.ini [Portas] COMn, by default "/dev/ttyS(n-1)";
//  any other serial port is already a device path ("/dev/ttyUSB0", "/dev/pts/3").
std::string DispositivoSerial(const std::string &porta);
//  "LPTn": [Portas] LPTn, by default "/dev/usb/lp(n-1)" when that exists, else "/dev/lp(n-1)".
std::string DispositivoParalelo(const std::string &porta);
// The file a file port names: "FILE:" taken off, "\" and "C:\Zorvanatec\..." mapped by the path rules,
// a relative name taken from the program folder.
std::string ArquivoDaPorta(const std::string &porta);
// The folder that file ports may write in: [Dispositivos] PastaArquivos, by default the data root.
std::string PastaArquivosPadrao();

} // namespace zv::devices
