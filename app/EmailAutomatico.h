#pragma once

#include "platform/os/Settings.h"

#include <string>

namespace zv::app {

// The maker's automatic-mail account, from the "Email" section of zorvana.ini.
struct TContaEmail {
    std::string Servidor; // host of the SMTP server, spoken to over implicit TLS
    int Porta = 465;
    std::string Usuario;
    std::string Senha;          // never logged
    std::string Remetente;      // sender and reply-to address
    std::string ArquivoCAExtra; // one more authority to trust besides the system's, when set

    static TContaEmail Ler(platform::os::Settings &settings);
};

// The message as it goes on the wire: sender "Zorvana Automail", reply-to, one text/plain part in
// iso-8859-1 and, when given, the attachment's file (name and bytes).
std::string MontarMensagemEmail(const TContaEmail &conta, const std::string &Titulo, const std::string &Corpo,
                                const std::string &destinatario, const std::string &nomeAnexo,
                                const std::string &dadosAnexo);

} // namespace zv::app
