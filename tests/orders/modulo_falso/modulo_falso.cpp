// The order program as the till's tests play it: a separate program that writes one command file the
// way the real one must (another name first, then renamed) and reads an answer back.
//
//   zv_modulo_falso escrever <pasta> <id> <tipo> [texto]   writes COMANDO{id}.xml (no texto: no element)
//   zv_modulo_falso arquivo <pasta> <nome> <conteúdo>      writes any file of the folder the same way
//   zv_modulo_falso ler <pasta> <id>                       prints "tipo|resposta|mensagem"; exit 1 if none

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace {

bool gravar(const std::filesystem::path &arquivo, const std::string &conteudo) {
    const auto temporario = arquivo.parent_path() / (".escrevendo-" + arquivo.filename().string());
    {
        std::ofstream f(temporario, std::ios::binary);
        f << conteudo;
        if (!f)
            return false;
    }
    std::error_code e;
    std::filesystem::rename(temporario, arquivo, e);
    return !e;
}

std::string elemento(const std::string &xml, const std::string &nome) {
    const auto inicio = xml.find("<" + nome + ">");
    if (inicio == std::string::npos)
        return {};
    const auto de = inicio + nome.size() + 2;
    const auto ate = xml.find("</" + nome + ">", de);
    return ate == std::string::npos ? std::string() : xml.substr(de, ate - de);
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 4)
        return 2;
    const std::string acao = argv[1];
    const std::filesystem::path pasta = argv[2];
    if (acao == "escrever" && argc >= 5) {
        std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<ZORVANA>\n  <tipo>" +
                          std::string(argv[4]) + "</tipo>\n";
        if (argc >= 6)
            xml += "  <texto>" + std::string(argv[5]) + "</texto>\n";
        xml += "</ZORVANA>\n";
        return gravar(pasta / ("COMANDO" + std::string(argv[3]) + ".xml"), xml) ? 0 : 1;
    }
    if (acao == "arquivo" && argc >= 5)
        return gravar(pasta / argv[3], argv[4]) ? 0 : 1;
    if (acao == "ler") {
        std::ifstream f(pasta / ("RESPOSTA" + std::string(argv[3]) + ".xml"), std::ios::binary);
        if (!f)
            return 1;
        std::stringstream s;
        s << f.rdbuf();
        const std::string xml = s.str();
        std::cout << elemento(xml, "tipo") << "|" << elemento(xml, "resposta") << "|"
                  << elemento(xml, "mensagem");
        return 0;
    }
    return 2;
}
