// The GIF half of the film module: FilmEncoder for FilmContainer::Gif
// (gif_encoder.cpp says how the file is laid out).
#pragma once

#include <memory>

#include "frontend/linux/film/film_encoder.h"

namespace host {

std::unique_ptr<FilmEncoder> NewGifFilmEncoder();

}  // namespace host
