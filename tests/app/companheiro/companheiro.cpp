// Stand-in for the companion programs (zorvana_sync, websync, ZorvanaEC, zorvana_module): copied under
// their names into a test's program folder. It records how it was called in "<name>.chamada" in its
// working folder and then waits, for at most two minutes so none outlives a failed test for long.

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

int main(int argc, char **argv) {
    std::string nome = argv[0];
    if (const auto barra = nome.rfind('/'); barra != std::string::npos)
        nome = nome.substr(barra + 1);
    {
        std::ofstream chamada(nome + ".chamada", std::ios::app);
        for (int i = 1; i < argc; ++i)
            chamada << (i > 1 ? " " : "") << argv[i];
        chamada << "\n";
    }
    std::this_thread::sleep_for(std::chrono::minutes(2));
    return 0;
}
