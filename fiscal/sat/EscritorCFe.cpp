/*
 * Puts the XML pieces common to the document writers into one shared field writer. A generation
 * calls Iniciar first, so that nothing of the previous one remains, then the group methods, and
 * Concluir last, whose result tells whether the alert list stayed empty. The signature goes in
 * after infCFe closes and before the root does, which makes the two siblings.
 */
#include "fiscal/sat/EscritorCFe.h"

#include "fiscal/base/auxiliaresfiscais.h"
#include "fiscal/base/texto.h"
#include "fiscal/base/xmltexto.h"

namespace zv::sat {

namespace detail {

std::string EscaparAtributo(std::string_view Texto) {
    return base::TratarEntidadesXML(Texto, false, true);
}

} // namespace detail

TEscritorCFe::TEscritorCFe() {
    Gerador.IgnorarTagNivel = "|?xml version|CFe xmlns|infCFe versao|obsCont|obsFisco|";
}

void TEscritorCFe::Iniciar(bool ApenasTagsAplicacao) {
    FApenasTagsAplicacao = ApenasTagsAplicacao;
    Gerador.ArquivoFormatoXML.clear();
    Gerador.ListaDeAlertas.clear();
    Gerador.TagNivel.clear();
}

// The field is written before the code is checked, so an invalid code still appears in the XML and
// only adds an alert.
void TEscritorCFe::GerarCUF(int cUF, int Ocorrencias) {
    Gerador.wCampo(base::tcInt, "B02", "cUF", 2, 2, Ocorrencias, cUF, "Código da UF");
    if (!base::ValidarCodigoUF(cUF))
        Gerador.wAlerta("B02", "cUF", "Código da UF", "Conteúdo inválido");
}

void TEscritorCFe::GerarNomeEEndereco(const TEmitCFe &Emit, int Ocorrencias) {
    using base::tcInt;
    using base::tcStr;
    Gerador.wCampo(tcStr, "C03", "xNome", 1, 60, Ocorrencias, Emit.xNome, "Razão social");
    Gerador.wCampo(tcStr, "C04", "xFant", 1, 60, 0, Emit.xFant, "Nome fantasia");
    const TenderEmit &end = Emit.EnderEmit;
    Gerador.wGrupo("enderEmit", "C05");
    Gerador.wCampo(tcStr, "C06", "xLgr", 2, 60, Ocorrencias, end.xLgr, "Logradouro");
    Gerador.wCampo(tcStr, "C07", "nro", 1, 60, Ocorrencias,
                   base::AjustarNumeroEndereco(Opcoes.AjustarTagNro, end.nro), "Número");
    Gerador.wCampo(tcStr, "C08", "xCpl", 1, 60, 0, end.xCpl, "Complemento");
    Gerador.wCampo(tcStr, "C09", "xBairro", 2, 60, Ocorrencias, end.xBairro, "Bairro");
    Gerador.wCampo(tcStr, "C10", "xMun", 2, 60, Ocorrencias, end.xMun, "Município");
    Gerador.wCampo(tcInt, "C11", "CEP", 8, 8, Ocorrencias, end.CEP, "CEP");
    Gerador.wGrupo("/enderEmit");
}

// Punctuation goes before the length is measured: nine digits get three blanks, while 12 or more
// pass unpadded.
void TEscritorCFe::GerarIE(const std::string &IE) {
    std::string ie = base::ExtrairDigitos(IE);
    if (ie.size() < 12)
        ie += std::string(12 - ie.size(), ' ');
    Gerador.wCampo(base::tcStrOrig, "C12", "IE", 2, 14, 1, ie, "Inscrição estadual");
}

bool TEscritorCFe::Concluir(std::string_view Raiz, nfe::TSignature &Assinatura, const std::string &ID) {
    Gerador.wGrupo("/infCFe");
    GerarAssinatura(Assinatura, ID);
    Gerador.wGrupo("/" + std::string(Raiz));
    return Gerador.ListaDeAlertas.empty();
}

// A signature with just some of its three values filled counts as neither signed nor unsigned, so
// both conditional options leave it out.
void TEscritorCFe::GerarAssinatura(nfe::TSignature &Assinatura, const std::string &ID) {
    const bool todos = !Assinatura.DigestValue.empty() && !Assinatura.SignatureValue.empty() &&
                       !Assinatura.X509Certificate.empty();
    const bool nenhum = Assinatura.DigestValue.empty() && Assinatura.SignatureValue.empty() &&
                        Assinatura.X509Certificate.empty();
    bool assinar = false;
    switch (Opcoes.GerarTagAssinatura) {
    case base::taSempre:
        assinar = true;
        break;
    case base::taNunca:
        break;
    case base::taSomenteSeAssinada:
        assinar = todos;
        break;
    case base::taSomenteParaNaoAssinada:
        assinar = nenhum;
        break;
    }
    if (!assinar)
        return;
    // The signature has a field writer of its own, so the key and the indentation choice must be
    // set on it before it generates; its finished text is then handed to the document's writer.
    Assinatura.URI = base::ExtrairDigitos(ID);
    Assinatura.Gerador.Opcoes.IdentarXML = Gerador.Opcoes.IdentarXML;
    Assinatura.GerarXML();
    Gerador.wTexto(Assinatura.Gerador.ArquivoFormatoXML);
}

std::string TEscritorCFe::NomeArquivo(const std::string &ID, std::string_view Sufixo) {
    return base::ExtrairDigitos(ID) + std::string(Sufixo);
}

} // namespace zv::sat
