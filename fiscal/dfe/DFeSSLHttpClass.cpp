/*
 * Runs one HTTP exchange through fields that the caller and the transport share. Enviar fills the
 * request fields, HTTPMethod records method and address and calls the virtual Execute, and the
 * answer is read from DataResp and HTTPResultCode.
 */
#include "fiscal/dfe/DFeSSLHttpClass.h"

#include "fiscal/dfe/DFeSSLTipos.h"

#include <fmt/format.h>

namespace zv::dfe {

// Resets only the response side, since Enviar has already filled the request when Execute calls
// this.
void TDFeSSLHttpClass::ConfigConnection() {
    DataResp.clear();
    HTTPResultCode = 0;
    InternalErrorCode = 0;
}

void TDFeSSLHttpClass::Clear() {
    DataReq.clear();
    DataResp.clear();
    HeaderReq.Linhas.clear();
    HeaderResp.Linhas.clear();
    HTTPResultCode = 0;
    InternalErrorCode = 0;
    URL.clear();
    Method.clear();
    MimeType.clear();
    SoapAction.clear();
}

void TDFeSSLHttpClass::HTTPMethod(const std::string &AMethod, const std::string &AURL) {
    Method = AMethod;
    URL = AURL;
    Execute();
}

std::string TDFeSSLHttpClass::Enviar(const std::string &ConteudoXML, const std::string &AURL,
                                     const std::string &ASoapAction, const std::string &AMimeType,
                                     const std::string &AAuthorizationHeader) {
    DataReq = ConteudoXML;
    const std::string metodo = ConteudoXML.empty() ? "GET" : "POST";
    // Drops the previous exchange's headers, so an old Authorization value is not sent again.
    HeaderReq.Linhas.clear();
    if (!AAuthorizationHeader.empty())
        HeaderReq.AddHeader("Authorization", AAuthorizationHeader);
    SoapAction = ASoapAction;
    MimeType = AMimeType;
    std::string resultado;
    try {
        HTTPMethod(metodo, AURL);
        resultado = DataResp;
        // Only 200 to 202 pass: 204 raises, and so does the 0 left when no response arrived. The
        // short text thrown here is replaced in the handler below, which builds the full message.
        if (HTTPResultCode < 200 || HTTPResultCode > 202)
            throw EFscDFeException("HTTP");
    } catch (...) {
        throw EFscDFeException(fmt::format("Erro Interno: {}\r\nErro HTTP: {}\r\nURL: {}\r\n{}\r\n{}",
                                           InternalErrorCode, HTTPResultCode, URL, LastErrorDesc(),
                                           DataResp));
    }
    return resultado;
}

} // namespace zv::dfe
