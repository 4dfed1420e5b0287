#pragma once

#include <memory>
#include <string>

namespace zv::nfe {
class TNFe;
class TNFeR;
class TNFeW;
} // namespace zv::nfe

namespace zv::dfe {

class TConfiguracoesNFe;
class TFscNFe;
class TNotasFiscais;

// One NF-e or NFC-e of the NF-e component: its model, the texts of its XML (always UTF-8), the file it
// was stored in and the messages of its last generation and validation.
class NotaFiscal {
public:
    // A new note with the model's defaults taken from the component's configuration.
    explicit NotaFiscal(TNotasFiscais &Collection);
    ~NotaFiscal();
    NotaFiscal(const NotaFiscal &) = delete;
    NotaFiscal &operator=(const NotaFiscal &) = delete;

    nfe::TNFe &NFe() const { return *FNFe; }

    const std::string &XMLOriginal() const { return FXMLOriginal; }
    const std::string &XML() const { return FXMLOriginal; }
    // Held as UTF-8; a signed text is also the signed XML, any other empties it.
    void SetXMLOriginal(const std::string &AValue);
    // Signs the note first while it is empty.
    const std::string &XMLAssinado();
    const std::string &NomeArq() const { return FNomeArq; }
    void SetNomeArq(const std::string &AValue) { FNomeArq = AValue; }
    const std::string &Alertas() const { return FAlertas; }
    const std::string &ErroValidacao() const { return FErroValidacao; }
    const std::string &ErroValidacaoCompleto() const { return FErroValidacaoCompleto; }
    const std::string &ErroRegrasdeNegocios() const { return FErroRegrasdeNegocios; }

    // Processed by the authority (authorised or denied).
    bool Confirmada() const;
    bool Processada() const;
    // Authorised (100, or 150 out of time): the only answers under which the note is a valid sale
    // document; a denial is processed but never authorised.
    bool Autorizada() const;
    int cStat() const;
    std::string Msg() const;
    // The 44-digit access key.
    std::string NumID() const;

    std::string GerarXML();
    // Checks the certificate against the issuer, signs, adds the NFC-e QR code and saves.
    void Assinar();
    // Raises EFscNFeException when the note does not match its schema.
    void Validar();
    bool LerXML(const std::string &AXML);
    bool GravarXML(const std::string &NomeArquivo = "", const std::string &PathArquivo = "");
    std::string CalcularNomeArquivoCompleto(std::string NomeArquivo = "", std::string PathArquivo = "");
    void Imprimir();

private:
    TFscNFe &fscNFe() const;
    TConfiguracoesNFe &configuracoes() const;
    // The writer's options from the configuration, before each writing.
    void prepararEscritor();
    // The writer's text and alerts become the note's.
    void receberEscrita();

    TNotasFiscais &FColecao;
    std::unique_ptr<nfe::TNFe> FNFe;
    std::unique_ptr<nfe::TNFeW> FNFeW;
    std::unique_ptr<nfe::TNFeR> FNFeR;
    std::string FXMLOriginal;
    std::string FXMLAssinado;
    std::string FNomeArq;
    std::string FAlertas;
    std::string FErroValidacao;
    std::string FErroValidacaoCompleto;
    std::string FErroRegrasdeNegocios;
};

} // namespace zv::dfe
