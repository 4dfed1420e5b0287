#pragma once

// The order program's account of a run, from the till's journal (programa/Pedidos.h writes it): its
// orders, the commands sent and how the till answered them, and the stops inside the order's tickets.

#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace zv::test::livro {

inline std::string ResumoPedidos(const std::vector<std::string> &livro) {
    std::set<std::string> pedidos, promocoes;
    long comandos = 0, realizadas = 0, recusas = 0, erros = 0, cancelas = 0, batido = 0, senha = 0,
         canceladas = 0;
    for (const auto &l : livro) {
        std::istringstream e(l);
        std::string tipo, id, resposta, mensagem;
        e >> tipo >> id >> resposta;
        std::getline(e >> std::ws, mensagem);
        if (tipo == "pedido_def") {
            pedidos.insert(id);
            // Three sugars or more and no discount of its own: the promotion's discount is the order's.
            const auto acucar = [&l] {
                long n = 0;
                for (auto p = l.find("+555"); p != std::string::npos; p = l.find("+555", p + 1))
                    ++n;
                return n;
            }();
            if (acucar >= 3 && resposta == "0")
                promocoes.insert(id);
        }
        comandos += tipo == "pedido_cmd";
        if (tipo == "pedido_resp") {
            realizadas += resposta == "REALIZADA";
            cancelas += resposta == "CANCELA";
            recusas += resposta == "ERRO" && mensagem.find("Cupom aberto pelo pedido") != std::string::npos;
            erros += resposta == "ERRO" && mensagem.find("Cupom aberto pelo pedido") == std::string::npos;
            canceladas +=
                resposta == "ERRO" && mensagem.find("que foi cancelado no caixa") != std::string::npos;
        }
        batido += tipo == "pedido_queda" && resposta == "batido";
        senha += tipo == "pedido_queda" && resposta == "senha";
    }
    return std::to_string(pedidos.size()) + " orders (" + std::to_string(promocoes.size()) +
           " on the promotion's discount), " + std::to_string(comandos) + " commands, " +
           std::to_string(realizadas) + " answered REALIZADA, " + std::to_string(erros) + " failed, " +
           std::to_string(recusas) + " refused behind another order's coupon, " + std::to_string(canceladas) +
           " refused as their sale was cancelled at the till, " + std::to_string(cancelas) + " given up, " +
           std::to_string(batido) + " stops at the drink ticket, " + std::to_string(senha) +
           " at the order ticket";
}

} // namespace zv::test::livro
