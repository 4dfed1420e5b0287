// Test entry: a Qt core application for the SQL drivers, and the writer process that the concurrency
// test starts twice.

#include "platform/db/Conexao.h"
#include "platform/db/Query.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <thread>

namespace {

// Opens the database, says so, waits until the other writer is open too, then writes its rows.
int escritor(const std::string &banco, const std::string &pasta, const std::string &id, int linhas) {
    using namespace zv::platform::db;
    try {
        ParametrosConexao p;
        p.banco = banco;
        p.usuario = "SYSDBA";
        p.senha = "x";
        Conexao c(p);
        c.Abrir();
        std::ofstream(pasta + "/aberto-" + id).put('1');
        const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (
            !(std::filesystem::exists(pasta + "/aberto-1") && std::filesystem::exists(pasta + "/aberto-2"))) {
            if (std::chrono::steady_clock::now() > limite)
                return 3;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        for (int i = 0; i < linhas; ++i) {
            Query q(c, "INSERT INTO ESCRITA (PROCESSO, N) VALUES (:P, :N)");
            q.bind(":P", id).bind(":N", i).exec();
        }
        return 0;
    } catch (const std::exception &e) {
        std::cerr << "escritor " << id << ": " << e.what() << "\n";
        return 2;
    }
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    if (const char *banco = std::getenv("ZV_ESCRITOR_BANCO"))
        return escritor(banco, std::getenv("ZV_ESCRITOR_PASTA"), std::getenv("ZV_ESCRITOR_ID"),
                        std::atoi(std::getenv("ZV_ESCRITOR_LINHAS")));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
