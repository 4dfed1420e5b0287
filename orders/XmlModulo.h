#pragma once

// The order program's XML files read into a small tree. A file comes from another program: no DTD, no
// entities of its own and nothing fetched, and its size is bounded.

#include <stdexcept>
#include <string>
#include <vector>

namespace zv::orders {

// The order module's errors, with the texts written to the log and to the answer file.
class EModulo : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct NoXml {
    std::string nome;
    std::string texto; // the element's own text (its text children joined)
    std::vector<NoXml> filhos;

    // The first child of that name; nullptr when there is none.
    const NoXml *Filho(const std::string &nomeFilho) const;
    // The text of the child of that name; throws EModulo naming it when there is none.
    const std::string &TextoFilho(const std::string &nomeFilho) const;
};

// The largest file the order program hands over.
constexpr long long kTamanhoMaximoXml = 1024 * 1024;
// The deepest nesting of elements its files may have (the document element is level 1).
constexpr int kProfundidadeMaximaXml = 32;

// Reads the document element of a file's text; throws EModulo with the parser's message, or when the
// elements nest deeper than kProfundidadeMaximaXml.
NoXml LerXmlTexto(const std::string &conteudo);

} // namespace zv::orders
