#pragma once

#include <future>
#include <memory>
#include <string>

namespace zv::nfe {
class TNFe;
class TNFeR;
class TNFeW;
} // namespace zv::nfe

namespace zv::dfe {

class TConfiguracoesNFe;
class TDFeSSL;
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
    // Raises EFscNFeException when the note does not match its schema. The check Assinar started on the
    // text it saved is taken when it is of this very text and schema.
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

    struct Validacao {
        bool valido = false;
        std::string mensagem;
    };
    // The schema file of the note as it stands.
    std::string arquivoSchema() const;
    // The text against the schema; raises what the signer's library raises (a schema file missing).
    static Validacao validarTexto(TDFeSSL &ssl, const std::string &espacoDeNomes, const std::string &xml,
                                  const std::string &schema);
    // Starts the schema check of the signed text on a thread of its own, so that it runs while the file
    // is written and flushed to disk.
    void adiantarValidacao();
    // Waits for the started check, if any, and drops it.
    void esquecerValidacao();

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
    // The check adiantarValidacao started and what it checks. Declared last: a check still running is
    // waited for before the rest of the note goes.
    std::string FSchemaEmValidacao;
    std::shared_ptr<const std::string> FXMLEmValidacao;
    std::future<Validacao> FValidacaoEmCurso;
};

} // namespace zv::dfe
