/*
 * Parses a bounded XML text into a tree of NoXml values by recursive descent over a stream reader.
 * LerXmlTexto checks the size, finds the document element and hands it to lerElemento, which calls
 * itself for each child; only names and text are kept, attributes are dropped. Parser errors are
 * raised after the reading loop.
 */
#include "orders/XmlModulo.h"

#include <QXmlStreamReader>

namespace zv::orders {

// The pointer refers into filhos, so it lasts only while this node lives and its list is
// unchanged. TextoFilho's reference has the same limit.
const NoXml *NoXml::Filho(const std::string &nomeFilho) const {
    for (const auto &f : filhos)
        if (f.nome == nomeFilho)
            return &f;
    return nullptr;
}

const std::string &NoXml::TextoFilho(const std::string &nomeFilho) const {
    if (const NoXml *f = Filho(nomeFilho))
        return f->texto;
    throw EModulo("Node \"" + nomeFilho + "\" não encontrada.");
}

namespace {

std::string erroLeitor(const QXmlStreamReader &r) {
    return r.errorString().toStdString() + " (linha " + std::to_string(r.lineNumber()) + ", coluna " +
           std::to_string(r.columnNumber()) + ")";
}

// Entered with the reader on a start tag and returns on the matching end tag. Nested elements are
// consumed by the recursive calls, so the end tag seen here is this element's own.
NoXml lerElemento(QXmlStreamReader &r, int profundidade) {
    // The protocol's files nest a few levels; a deeper file is refused before it can exhaust the stack.
    if (profundidade > kProfundidadeMaximaXml)
        throw EModulo("XML com elementos aninhados demais.");
    NoXml no;
    no.nome = r.name().toString().toStdString();
    while (!r.atEnd()) {
        switch (r.readNext()) {
        case QXmlStreamReader::StartElement:
            no.filhos.push_back(lerElemento(r, profundidade + 1));
            break;
        case QXmlStreamReader::Characters:
            // Appended, since child elements can split the text into several pieces.
            no.texto += r.text().toString().toStdString();
            break;
        case QXmlStreamReader::EndElement:
            return no;
        case QXmlStreamReader::DTD:
        case QXmlStreamReader::EntityReference:
            throw EModulo("XML com DTD ou entidades não é aceito.");
        default:
            break;
        }
    }
    // Reached when the input breaks off or is malformed; the partial node is discarded because
    // LerXmlTexto then finds the reader's error and throws.
    return no;
}

} // namespace

NoXml LerXmlTexto(const std::string &conteudo) {
    if (static_cast<long long>(conteudo.size()) > kTamanhoMaximoXml)
        throw EModulo("Arquivo XML maior que o permitido.");
    QXmlStreamReader r(QByteArray::fromStdString(conteudo));
    NoXml raiz;
    bool temRaiz = false;
    while (!r.atEnd()) {
        switch (r.readNext()) {
        case QXmlStreamReader::StartElement:
            raiz = lerElemento(r, 1);
            temRaiz = true;
            break;
        case QXmlStreamReader::DTD:
        case QXmlStreamReader::EntityReference:
            throw EModulo("XML com DTD ou entidades não é aceito.");
        default:
            break;
        }
    }
    // Tested before the missing root, so malformed text gets the parser's message with its line
    // and column.
    if (r.hasError())
        throw EModulo(erroLeitor(r));
    if (!temRaiz)
        throw EModulo("Documento XML vazio.");
    return raiz;
}

} // namespace zv::orders
