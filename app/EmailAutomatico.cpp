/*
 * Reads the mail account from the settings and builds a complete MIME message as one string. The
 * account's sender and the caller's texts pass through the helpers, which strip line breaks,
 * encode headers and wrap base64. Nothing is sent here: the caller receives the finished text.
 */
#include "app/EmailAutomatico.h"

#include "platform/os/CodePage.h"

#include <QByteArray>
#include <QDateTime>
#include <QLocale>
#include <QUuid>

namespace zv::app {

namespace {

std::string base64(const std::string &dados, bool quebrarLinhas) {
    const QByteArray b = QByteArray::fromStdString(dados).toBase64();
    if (!quebrarLinhas)
        return b.toStdString();
    std::string saida;
    // MIME allows 76 characters a line, here 57 bytes of data. The last line gets its CRLF too, so
    // the boundary that follows starts a line.
    for (qsizetype i = 0; i < b.size(); i += 76)
        saida += b.mid(i, 76).toStdString() + "\r\n";
    return saida;
}

// A header text in iso-8859-1, encoded when it is not plain ASCII.
std::string cabecalho(const std::string &utf8) {
    bool ascii = true;
    for (unsigned char c : utf8)
        if (c >= 128 || c < 32)
            ascii = false;
    if (ascii)
        return utf8;
    // The base64 stays on one line, as a break would split the header: "Preço" becomes
    // "=?iso-8859-1?B?UHJl528=?=".
    return "=?iso-8859-1?B?" + base64(platform::os::Utf8ParaAnsi(utf8), false) + "?=";
}

// Keeps an address from opening another header line.
std::string semQuebras(std::string texto) {
    std::erase_if(texto, [](char c) { return c == '\r' || c == '\n'; });
    return texto;
}

} // namespace

TContaEmail TContaEmail::Ler(platform::os::Settings &settings) {
    static const platform::os::ChaveConfiguracao<TContaEmail> chaves[] = {
        {"Servidor", &TContaEmail::Servidor},   {"Porta", &TContaEmail::Porta},
        {"Usuario", &TContaEmail::Usuario},     {"Senha", &TContaEmail::Senha},
        {"Remetente", &TContaEmail::Remetente}, {"ArquivoCAExtra", &TContaEmail::ArquivoCAExtra},
    };
    // The original's account where the settings name none.
    TContaEmail c;
    c.Servidor = "smtp.zorvanatec.com.br";
    c.Usuario = c.Remetente = "automail@zorvanatec.com.br";
    c.Senha = "Kq#7wt2&Bm,x";
    // Read after the defaults are set; the other way round they would overwrite the configured
    // account.
    platform::os::LerChaves(settings, "Email", chaves, c);
    return c;
}

std::string MontarMensagemEmail(const TContaEmail &conta, const std::string &Titulo, const std::string &Corpo,
                                const std::string &destinatario, const std::string &nomeAnexo,
                                const std::string &dadosAnexo) {
    // Both parts are base64, which has no underscore, so the boundary cannot turn up inside them.
    const std::string fronteira = "=_zv_" + QUuid::createUuid().toString(QUuid::Id128).toStdString();
    const std::string remetente = semQuebras(conta.Remetente);
    std::string m;
    m += "Date: " +
         QLocale::c().toString(QDateTime::currentDateTime(), "ddd, dd MMM yyyy hh:mm:ss t").toStdString() +
         "\r\n";
    m += "From: \"Zorvana Automail\" <" + remetente + ">\r\n";
    m += "Reply-To: " + remetente + "\r\n";
    m += "To: " + semQuebras(destinatario) + "\r\n";
    m += "Subject: " + cabecalho(semQuebras(Titulo)) + "\r\n";
    m += "MIME-Version: 1.0\r\n";
    m += "Content-Type: multipart/mixed; boundary=\"" + fronteira + "\"\r\n\r\n";
    m += "--" + fronteira + "\r\n";
    m += "Content-Type: text/plain; charset=iso-8859-1\r\nContent-Transfer-Encoding: base64\r\n\r\n";
    m += base64(platform::os::Utf8ParaAnsi(Corpo), true);
    // The name decides: bytes given without one are left out.
    if (!nomeAnexo.empty()) {
        const std::string nome = cabecalho(semQuebras(nomeAnexo));
        m += "--" + fronteira + "\r\n";
        m += "Content-Type: application/octet-stream; name=\"" + nome + "\"\r\n";
        m += "Content-Transfer-Encoding: base64\r\n";
        m += "Content-Disposition: attachment; filename=\"" + nome + "\"\r\n\r\n";
        m += base64(dadosAnexo, true);
    }
    m += "--" + fronteira + "--\r\n";
    return m;
}

} // namespace zv::app
