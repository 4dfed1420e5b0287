#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Punctuated forms of identification numbers, postal codes and telephones for printed documents and
// typed values, and the "*" masks behind them. They never validate: a wrong number is formatted too.
namespace zv::base {

std::string FormatarDocumentoCPF(std::string_view Texto);
std::string FormatarDocumentoCNPJ(std::string_view Texto);
std::string FormatarDocumentoCAEPF(std::string_view Texto);
std::string FormatarDocumentoCPFouCNPJ(std::string_view Texto);
std::string FormatarCEP(std::string_view Texto);
std::string FormatarCEPNumero(int64_t Cep);
std::string FormatarTelefone(std::string_view Telefone, std::string_view DDDPadrao = "");

// In a mask "*" stands for one character of the value; every other character is copied.
std::string AplicarMascaraDireita(std::string_view Texto, std::string_view Mascara);
std::string AplicarMascara(std::string_view Texto, std::string_view Mascara);
std::string RemoverMascara(std::string_view Texto, std::string_view Mascara);

} // namespace zv::base
