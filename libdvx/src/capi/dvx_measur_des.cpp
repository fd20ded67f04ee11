// Measuring-description family of the C interface: the channels and measuring types of the parametrisation
// file.
#include "CApi.h"
#include "Log.h"
#include "param/MeasuringDescription.h"
#include "param/ParametrizationParser.h"

#include <cstring>
#include <memory>

using namespace dvx::capi;

namespace {

// Returns a malloc'd copy of the text including its terminating NUL (size + 1 bytes), so the
// caller must release it with free, as dvx_measur_des_close does for every channel and type name.
char* copyText(const std::string& text) {
    char* copy = static_cast<char*>(std::malloc(text.size() + 1));
    DVX_CHECK(copy != nullptr, "unable to malloc dvx_measur_des_t");
    std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

} // namespace

// Parses the measuring description of the file and flattens it into one malloc'd record of plain C
// arrays. It returns null when the file cannot be opened or the parser yields no description.
// Release the record only with dvx_measur_des_close.
extern "C" dvx_measur_des_t* dvx_measur_des_open(const char* paramfile) {
    DVX_CHECK(paramfile != nullptr, "dvx_measur_des_open: paramfile is null");
    return guard("dvx_measur_des_open", static_cast<dvx_measur_des_t*>(nullptr), [&]() -> dvx_measur_des_t* {
        std::ifstream file;
        if (!openInput(file, paramfile, "no such file "))
            return nullptr;
        // The unique_ptr deletes the parsed description when the lambda returns, so the record
        // keeps only copies: ids and numbers by value, names through copyText.
        std::unique_ptr<MeasuringDescription> description(
            ParametrizationParser(&file).loadMeasuringDescription());
        if (!description)
            return nullptr;
        auto* record = allocRecord<dvx_measur_des_t>("unable to malloc dvx_measur_des_t");
        const MeasuringChannelMap& channels = description->getChannels();
        // An empty map allocates no array, which avoids a zero-sized calloc.
        if (!channels.empty()) {
            record->channels = static_cast<dvx_measur_des_channel_t*>(
                std::calloc(channels.size(), sizeof(dvx_measur_des_channel_t)));
            DVX_CHECK(record->channels != nullptr, "unable to malloc dvx_measur_des_channel_t");
            for (const auto& [id, channel] : channels) {
                // The count grows as each entry is filled, so it always equals the number of
                // filled entries. The array is sized to the map, so the index stays in range, and
                // entries follow the map's iteration order.
                dvx_measur_des_channel_t& item = record->channels[record->nchannels++];
                item.id = id;
                item.name = copyText(channel->getName());
                item.device = channel->getDevice();
                item.type = channel->getType();
                item.range_min = channel->getRangeMin();
                item.range_max = channel->getRangeMax();
            }
        }
        const MeasuringTypeMap& types = description->getTypes();
        if (!types.empty()) {
            record->types =
                static_cast<dvx_measur_des_type_t*>(std::calloc(types.size(), sizeof(dvx_measur_des_type_t)));
            DVX_CHECK(record->types != nullptr, "unable to malloc dvx_measur_des_type_t");
            for (const auto& [id, type] : types) {
                dvx_measur_des_type_t& item = record->types[record->ntypes++];
                item.id = id;
                item.name = copyText(type->getName());
            }
        }
        return record;
    });
}

// Null is accepted. Each name is freed before the array that holds it, and the counts bound the
// loops, so only filled entries are touched.
extern "C" void dvx_measur_des_close(dvx_measur_des_t* measurDes) {
    if (measurDes == nullptr)
        return;
    for (size_t i = 0; i < measurDes->nchannels; ++i)
        std::free(measurDes->channels[i].name);
    for (size_t i = 0; i < measurDes->ntypes; ++i)
        std::free(measurDes->types[i].name);
    std::free(measurDes->channels);
    std::free(measurDes->types);
    std::free(measurDes);
}
