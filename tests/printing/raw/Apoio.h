/*
 * Stands in for the application and the sale that the receipt routines ask for data, and gives
 * tests two helpers for checking the bytes produced. A test sets the public fields, runs a
 * routine, then looks at the recorded queries and logs or at the file written. The getters read
 * the fields at call time, so a value may be changed between two calls.
 */
#pragma once

#include "printing/raw/DadosRecibo.h"

#include "TempDir.h"

#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace zv::test {

// The application as the receipt routines see it, with the values a test sets.
class AplicacaoTeste : public printing::IAplicacaoRecibo {
public:
    printing::TImpressora tipo = printing::NaoFiscal;
    int linhasFinais = 5;
    int caixa = 3;
    std::string coo = "12";
    base::TDateTime movimento = base::CodificarDataHora(2024, 3, 5);
    // A fixed clock, so receipts that print the time come out the same on every run.
    base::TDateTime agora = base::CodificarDataHora(2024, 3, 5, 14, 7, 33);
    // "TABELA.CAMPO" -> value.
    std::map<std::string, std::string> tabela;
    bool bancoFora = false;
    std::vector<std::string> consultas;
    std::vector<std::string> logs;

    printing::TImpressora TipoImpressora() const override { return tipo; }
    int LinhasFinais() const override { return linhasFinais; }
    int CodCaixa() const override { return caixa; }
    base::TDateTime DataMovimento() const override { return movimento; }
    base::TDateTime Agora() const override { return agora; }
    std::string RetornaStringTabela(const std::string &campo, const std::string &t, const std::string &chave,
                                    int valor) override {
        // Recorded before the failure check, so a lookup that throws still shows up. The form is
        // TABELA.CAMPO CHAVE=valor.
        consultas.push_back(t + "." + campo + " " + chave + "=" + std::to_string(valor));
        if (bancoFora)
            throw std::runtime_error("conexão com o banco perdida");
        // The row key plays no part in the search: any valor gets the same answer, and a field not
        // in the map gives an empty string.
        const auto it = tabela.find(t + "." + campo);
        return it == tabela.end() ? std::string() : it->second;
    }
    void RegistrarLog(const std::string &texto) override { logs.push_back(texto); }
};

class VendaTeste : public printing::IVendaRecibo {
public:
    base::Currency totalCupom, crediario, totalPagar;
    base::Currency TotalCupom() const override { return totalCupom; }
    base::Currency ValorCrediario() const override { return crediario; }
    base::Currency TotalPagar() const override { return totalPagar; }
};

// Binary mode keeps CR LF and control bytes as written. A file that cannot be opened reads as an
// empty string.
inline std::string LerArquivo(const std::string &nome) {
    std::ifstream f(nome, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// The line as the printer receives it: flag codes, text, closing codes, CR LF.
inline std::string Linha(const std::string &prefixo, const std::string &texto) {
    return prefixo + texto + "\x1B\x48\x14\x1B\x35\r\n";
}

} // namespace zv::test
