/*
 * Runs one pipeline from its text description and gathers what comes out. RunPipeline builds it,
 * hooks TakeSample to its sink, lets Run take it through an optional preroll and seek to the end,
 * then shuts it down. The streaming side adds pictures while the calling thread turns bus messages
 * into flags and texts. Both write to the same RunResult, which has to stay in place until the
 * pipeline has stopped.
 */
#include "tests/gst/PipelineRun.h"

#include <glib/gstdio.h>
#include <gst/app/gstappsink.h>

namespace qvgst_test {
namespace {

GstFlowReturn TakeSample(GstAppSink* sink, gpointer data) {
    auto* result = static_cast<RunResult*>(data);
    GstSample* sample = gst_app_sink_pull_sample(sink);
    if (sample == nullptr)
        return GST_FLOW_ERROR;
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    Picture picture;
    picture.pts = GST_BUFFER_PTS(buffer);
    picture.bytes.resize(gst_buffer_get_size(buffer));
    // The bytes are copied out because the buffer belongs to the sample and goes with the unref
    // below.
    gst_buffer_extract(buffer, 0, picture.bytes.data(), picture.bytes.size());
    result->pictures.push_back(std::move(picture));
    gst_sample_unref(sample);
    return GST_FLOW_OK;
}

void Attach(GstElement* pipeline, RunResult* result) {
    GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "sink");
    if (sink == nullptr)
        return;
    GstAppSinkCallbacks callbacks = {};
    callbacks.new_sample = TakeSample;
    // The last argument is the destroy notify, null because the sink only borrows result and must
    // not free it.
    gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, result, nullptr);
    // Pictures are taken as fast as they are decoded, not held back to the clock, so a run need
    // not last as long as its stream plays.
    g_object_set(sink, "sync", FALSE, nullptr);
    gst_object_unref(sink);
}

void NoteError(GstMessage* message, RunResult* result) {
    GError* error = nullptr;
    gchar* debug = nullptr;
    gst_message_parse_error(message, &error, &debug);
    result->error = true;
    result->error_text = std::string(error->message) + " (" + (debug ? debug : "") + ")";
    g_error_free(error);
    g_free(debug);
}

void NoteWarning(GstMessage* message, RunResult* result) {
    GError* error = nullptr;
    gchar* debug = nullptr;
    gst_message_parse_warning(message, &error, &debug);
    result->warnings.push_back(std::string(error->message) + " (" + (debug ? debug : "") + ")");
    g_error_free(error);
    g_free(debug);
}

// Waits for one of `types`, noting the warnings on the way; false on a
// time-out or an error (noted).
bool WaitFor(GstBus* bus, GstMessageType types, GstClockTime timeout, RunResult* result) {
    GstMessage* message = nullptr;
    for (;;) {
        message = gst_bus_timed_pop_filtered(
            bus, timeout,
            static_cast<GstMessageType>(types | GST_MESSAGE_ERROR | GST_MESSAGE_WARNING));
        // A warning the caller did not ask for is noted and the wait goes on; an error ends the
        // wait whatever the types.
        if (message == nullptr || GST_MESSAGE_TYPE(message) != GST_MESSAGE_WARNING ||
            (types & GST_MESSAGE_WARNING))
            break;
        NoteWarning(message, result);
        gst_message_unref(message);
    }
    if (message == nullptr) {
        result->timed_out = true;
        return false;
    }
    bool wanted = GST_MESSAGE_TYPE(message) != GST_MESSAGE_ERROR;
    if (!wanted)
        NoteError(message, result);
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS)
        result->eos = true;
    gst_message_unref(message);
    return wanted;
}

bool Preroll(GstElement* pipeline, GstBus* bus, GstClockTime timeout, RunResult* result) {
    if (gst_element_set_state(pipeline, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE) {
        // A zero timeout only collects an error already on the bus; the failed state change counts
        // as an error even without a message.
        WaitFor(bus, GST_MESSAGE_ERROR, 0, result);
        result->error = true;
        return false;
    }
    return WaitFor(bus, static_cast<GstMessageType>(GST_MESSAGE_ASYNC_DONE | GST_MESSAGE_EOS),
                   timeout, result) &&
           !result->eos;
}

void Run(GstElement* pipeline, const Seek& seek, GstClockTime timeout, RunResult* result) {
    GstBus* bus = gst_element_get_bus(pipeline);
    if (seek.target != GST_CLOCK_TIME_NONE) {
        if (!Preroll(pipeline, bus, timeout, result))
            return gst_object_unref(bus);
        result->pictures.clear();
        if (!gst_element_seek_simple(pipeline, GST_FORMAT_TIME, seek.flags,
                                     static_cast<gint64>(seek.target))) {
            result->error = true;
            result->error_text = "seek refused";
            return gst_object_unref(bus);
        }
        // Preroll has already taken the first ASYNC_DONE, so this one belongs to the new preroll
        // after a flushing seek. The outcome is read from the flags in result below.
        WaitFor(bus, GST_MESSAGE_ASYNC_DONE, timeout, result);
    }
    if (!result->error && !result->timed_out) {
        gst_element_set_state(pipeline, GST_STATE_PLAYING);
        WaitFor(bus, GST_MESSAGE_EOS, timeout, result);
    }
    gst_object_unref(bus);
}

}  // namespace

void InitGStreamer() {
    static bool done = false;
    if (done)
        return;
    done = true;
    gchar* folder = g_dir_make_tmp("qvgst-registry-XXXXXX", nullptr);
    gchar* registry = g_build_filename(folder, "registry.bin", nullptr);
    g_setenv("GST_REGISTRY", registry, TRUE);
    g_setenv("GST_PLUGIN_PATH", QV_GST_PLUGIN_DIR, TRUE);
    // Scan in this process: a sanitized plug-in cannot load into the
    // uninstrumented scanner helper.
    g_setenv("GST_REGISTRY_FORK", "no", TRUE);
    gst_init(nullptr, nullptr);
    // The registry is in memory after gst_init. The file goes first because g_rmdir removes only
    // an empty folder.
    g_unlink(registry);
    g_rmdir(folder);
    g_free(registry);
    g_free(folder);
}

RunResult RunPipeline(const std::string& description, const Seek& seek, GstClockTime timeout) {
    InitGStreamer();
    RunResult result;
    GError* error = nullptr;
    GstElement* pipeline = gst_parse_launch(description.c_str(), &error);
    if (error != nullptr) {
        result.error = true;
        result.error_text = std::string("cannot make the pipeline: ") + error->message;
        g_error_free(error);
        // gst_parse_launch can set an error and still return a partly built pipeline.
        if (pipeline != nullptr)
            gst_object_unref(pipeline);
        return result;
    }
    Attach(pipeline, &result);
    Run(pipeline, seek, timeout, &result);
    // Going to NULL stops the streaming threads, so TakeSample no longer writes to result when it
    // is returned. An element must also be in NULL before its last unref.
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    return result;
}

}  // namespace qvgst_test
