#include <dlfcn.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <string>

#include "frontend/linux/film/film_encoder.h"

namespace host {
namespace {

std::string LowerExtension(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string extension = path.substr(dot + 1);
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension;
}

// The module beside the program (build/tickwave_film.so next to
// build/tickwave), else where the build put it, for the tests' own
// programs in other folders.
std::string ModuleBesideProgram() {
  char program[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", program, sizeof program - 1);
  if (n <= 0) return "";
  const std::string path(program, static_cast<size_t>(n));
  return path.substr(0, path.rfind('/') + 1) + "tickwave_film.so";
}

}  // namespace

std::optional<FilmContainer> FilmContainerOf(const std::string& path) {
  const std::string extension = LowerExtension(path);
  if (extension == "mp4") return FilmContainer::Mp4;
  if (extension == "webm") return FilmContainer::WebM;
  if (extension == "gif") return FilmContainer::Gif;
  return std::nullopt;
}

std::unique_ptr<FilmEncoder> LoadFilmEncoder(std::string& error) {
  // Loaded once for the run and never unloaded: FFmpeg keeps threads and
  // tables of its own.
  static void* module = nullptr;
  if (module == nullptr) {
    const std::string beside = ModuleBesideProgram();
    if (!beside.empty()) module = dlopen(beside.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) module = dlopen(TICKWAVE_FILM_MODULE, RTLD_NOW | RTLD_LOCAL);
  }
  if (module == nullptr) {
    const char* reason = dlerror();
    error =
        std::string("the film module (tickwave_film.so, FFmpeg's encoders) cannot be loaded: ") +
        (reason != nullptr ? reason : "not found");
    return nullptr;
  }
  using NewEncoder = FilmEncoder* (*)();
  const auto make = reinterpret_cast<NewEncoder>(dlsym(module, "TickwaveNewFilmEncoder"));
  if (make == nullptr) {
    error = "the film module (tickwave_film.so) has no encoder";
    return nullptr;
  }
  return std::unique_ptr<FilmEncoder>(make());
}

}  // namespace host
