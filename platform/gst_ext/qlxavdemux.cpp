/*
 * Wraps one of GStreamer's container demuxers in a bin that offers at most one output per kind of
 * stream: video, audio and subtitle. When the inner demuxer adds a pad, its caps decide the kind,
 * and the pad is linked to that kind's input-selector, whose output leaves the bin through a ghost
 * pad. The cur-* properties switch the selector's active input and the no-* properties count the
 * inputs, both under the instance lock. Going from PAUSED to READY drops all of this, so the next
 * container starts afresh. The element types share this code and differ only in their entry in the
 * container table.
 */
#include "qlxavdemux.h"

#include <stdlib.h>
#include <string.h>

#include <atomic>
#include <new>

GST_DEBUG_CATEGORY_STATIC(qlxavdemux_debug);
#define GST_CAT_DEFAULT qlxavdemux_debug

namespace {

// The values index both kKindName and streams[], so the names must stay in this order and
// KIND_COUNT must stay last.
enum StreamKind { KIND_VIDEO, KIND_AUDIO, KIND_SUBTITLE, KIND_COUNT };

const char* const kKindName[KIND_COUNT] = {"video", "audio", "subtitle"};

// GObject reserves property id 0, so the real ids start at 1.
enum {
    PROP_0,
    PROP_NO_VIDEO,
    PROP_NO_AUDIO,
    PROP_NO_SUBTITLE,
    PROP_CUR_VIDEO,
    PROP_CUR_AUDIO,
    PROP_CUR_SUBTITLE,
};

// All streams of one kind: the selector they feed (created with the first of them), its
// sink pads in container order, and the ghost pad that carries the chosen one out.
struct KindStreams {
    // Null until the first stream of the kind appears, which is how on_demuxer_pad_added knows
    // that the kind still has to be opened.
    GstElement* selector;
    GPtrArray* inputs;  // selector sink pads, owned
    GstPad* output;     // ghost of the selector's source pad, owned by the bin once added
    // Index into inputs of the stream let through, or -1 while the kind has no stream.
    gint current;
};

// The containers the platform demuxes: one element type each, all named *avdemux*, each
// wrapping GStreamer's own demuxer of that container.
struct Container {
    const char* factory;    // element factory name
    const char* type_name;  // GType name
    const char* inner;      // GStreamer demuxer wrapped
    const char* caps;       // what its sink pad accepts
    const char* label;
};

// The first entry describes the base type itself; the others become subclasses of it in
// gst_qlxavdemux_register. Code that treats &kContainers[0] specially depends on this order.
const Container kContainers[] = {
    {"qlxavdemux", "GstQlxavdemux", "matroskademux",
     "video/x-matroska; video/x-matroska-3d; audio/x-matroska; video/webm; audio/webm", "Matroska and WebM"},
    {"qlxavdemux_mpegts", "GstQlxavdemuxMpegts", "tsdemux", "video/mpegts, systemstream=(boolean)true",
     "MPEG transport streams"},
    {"qlxavdemux_qt", "GstQlxavdemuxQt", "qtdemux", "video/quicktime; audio/x-m4a; application/x-3gp; video/mj2",
     "MP4 and QuickTime"},
    {"qlxavdemux_ogg", "GstQlxavdemuxOgg", "oggdemux", "application/ogg; audio/ogg; video/ogg", "Ogg"},
};

GQuark container_quark() {
    static GQuark quark = g_quark_from_static_string("qlxavdemux-container");
    return quark;
}

// Only the subclasses carry the quark data, so a type without it is the base type and gets the
// first entry.
const Container* container_of(GType type) {
    const Container* container = static_cast<const Container*>(g_type_get_qdata(type, container_quark()));
    return container ? container : &kContainers[0];
}

// Runs for the base class and again for each subclass. A pad template with a name already present
// replaces the inherited one, so each subclass ends up accepting just its own caps on "sink".
void set_container_class(GstElementClass* element_class, const Container* container) {
    GstCaps* caps = gst_caps_from_string(container->caps);
    gst_element_class_add_pad_template(element_class, gst_pad_template_new("sink", GST_PAD_SINK, GST_PAD_ALWAYS, caps));
    gst_caps_unref(caps);
    gchar* description = g_strdup_printf("Demultiplexes %s, one selectable stream per kind", container->label);
    gst_element_class_set_metadata(element_class, "Platform demuxer", "Codec/Demuxer", description,
                                   "Kavo firmware team");
    g_free(description);
}

GstStaticPadTemplate src_template =
    GST_STATIC_PAD_TEMPLATE("%s_%u", GST_PAD_SRC, GST_PAD_SOMETIMES, GST_STATIC_CAPS_ANY);

}  // namespace

struct _GstQlxavdemux {
    // Has to stay the first member: GObject casts the instance pointer to its parent types.
    GstBin parent;
    GstElement* demuxer;
    guint seek_delay_ms;             // simulated seek latency of the platform's demuxer
    std::atomic<guint32> last_seek;  // seqnum of the last seek delayed (one seek reaches every output)
    GMutex lock;                     // guards streams[]: pads appear on a streaming thread, properties on any
    KindStreams streams[KIND_COUNT];
};

G_DEFINE_TYPE(GstQlxavdemux, gst_qlxavdemux, GST_TYPE_BIN)

namespace {

// Judges by the name of the first structure only; null, empty and ANY caps have none to look at.
// On false, *kind is left unset and must not be read.
bool kind_of_caps(GstCaps* caps, StreamKind* kind) {
    if (!caps || gst_caps_is_empty(caps) || gst_caps_is_any(caps)) return false;
    const char* name = gst_structure_get_name(gst_caps_get_structure(caps, 0));
    // Still picture formats count as video, so a Motion JPEG track with image/jpeg caps goes to
    // the video selector.
    if (g_str_has_prefix(name, "video/") || g_str_has_prefix(name, "image/")) {
        *kind = KIND_VIDEO;
        return true;
    }
    if (g_str_has_prefix(name, "audio/")) {
        *kind = KIND_AUDIO;
        return true;
    }
    // Only these application/ types are subtitles; another application/ stream stays unknown.
    if (g_str_has_prefix(name, "text/") || g_str_has_prefix(name, "subtitle/") ||
        g_str_has_prefix(name, "subpicture/") || g_str_has_prefix(name, "application/x-ass") ||
        g_str_has_prefix(name, "application/x-ssa") || g_str_has_prefix(name, "application/x-usf")) {
        *kind = KIND_SUBTITLE;
        return true;
    }
    return false;
}

// The platform's demuxer seeks in hardware and takes a while; KAVO_AVDEMUX_SEEK_DELAY_MS
// makes the seeking thread wait that long, once per seek, as it would on the device.
GstPadProbeReturn delay_seek(GstPad*, GstPadProbeInfo* info, gpointer user_data) {
    GstQlxavdemux* self = GST_QLXAVDEMUX(user_data);
    GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
    // The exchange stores this seek's number and returns the previous one in a single step. If
    // seek 40 reaches the video output first, that call finds an older number and sleeps; when 40
    // arrives at the audio output it finds 40 and passes at once.
    if (GST_EVENT_TYPE(event) == GST_EVENT_SEEK &&
        self->last_seek.exchange(gst_event_get_seqnum(event)) != gst_event_get_seqnum(event))
        g_usleep(self->seek_delay_ms * 1000);
    return GST_PAD_PROBE_OK;
}

// Creates the selector of a kind and the ghost pad for its output, which the caller adds
// once the lock is released (adding it runs the parent's handlers); called with the lock held.
bool open_kind(GstQlxavdemux* self, StreamKind kind) {
    KindStreams* ks = &self->streams[kind];
    ks->selector = gst_element_factory_make("input-selector", nullptr);
    if (!ks->selector) return false;
    // Inactive streams are dropped at once: all streams come from one demuxer thread, so
    // holding an inactive one back until the active one catches up would stall both.
    g_object_set(ks->selector, "sync-streams", FALSE, nullptr);
    // The bin takes ownership here; ks->selector is only a borrowed pointer, valid until
    // close_streams removes the element.
    gst_bin_add(GST_BIN(self), ks->selector);
    // The bin is already past NULL when streams appear, and a child added late does not follow by
    // itself. Without this the selector would not accept data.
    gst_element_sync_state_with_parent(ks->selector);

    GstPad* src = gst_element_get_static_pad(ks->selector, "src");
    // The number is always 0, as a kind has one output however many streams it holds: "video_0",
    // "audio_0", "subtitle_0".
    gchar* name = g_strdup_printf("%s_0", kKindName[kind]);
    GstPadTemplate* templ = gst_static_pad_template_get(&src_template);
    ks->output = gst_ghost_pad_new_from_template(name, src, templ);
    gst_object_unref(templ);
    g_free(name);
    gst_object_unref(src);
    // The pad joins an element that is already running, so it is activated before it is added.
    gst_pad_set_active(ks->output, TRUE);
    // Without a configured delay no probe is installed, and seeks pass through untouched.
    if (self->seek_delay_ms)
        gst_pad_add_probe(ks->output, GST_PAD_PROBE_TYPE_EVENT_UPSTREAM, delay_seek, self, nullptr);
    return true;
}

// Runs in the demuxer's streaming thread for each stream it finds. The first stream of a kind
// opens the kind; later ones only add an input to the existing selector.
void on_demuxer_pad_added(GstElement*, GstPad* pad, gpointer user_data) {
    GstQlxavdemux* self = GST_QLXAVDEMUX(user_data);
    GstCaps* caps = gst_pad_get_current_caps(pad);
    // A pad that has not negotiated yet has no current caps, so what it could produce is asked for
    // instead.
    if (!caps) caps = gst_pad_query_caps(pad, nullptr);
    StreamKind kind;
    bool known = kind_of_caps(caps, &kind);
    if (caps) gst_caps_unref(caps);
    if (!known) {
        GST_INFO_OBJECT(self, "leaving stream %s unconnected: unknown kind", GST_PAD_NAME(pad));
        return;
    }

    g_mutex_lock(&self->lock);
    KindStreams* ks = &self->streams[kind];
    GstPad* new_output = nullptr;
    if (!ks->selector) {
        if (!open_kind(self, kind)) {
            g_mutex_unlock(&self->lock);
            GST_ELEMENT_ERROR(self, CORE, MISSING_PLUGIN, ("input-selector is missing"), (nullptr));
            return;
        }
        // Set only when this call opened the kind, so the output is added to the bin exactly once.
        new_output = ks->output;
    }
    GstPad* input = gst_element_request_pad_simple(ks->selector, "sink_%u");
    if (gst_pad_link(pad, input) != GST_PAD_LINK_OK)
        GST_WARNING_OBJECT(self, "could not link stream %s", GST_PAD_NAME(pad));
    // The array takes over the reference from the pad request. The input is kept even when linking
    // failed, so the indexes still follow container order.
    g_ptr_array_add(ks->inputs, input);
    // The first stream of a kind plays until another is chosen. Setting the pad explicitly keeps
    // the selector in step with current; left alone, it would settle on whichever input received
    // data first.
    if (ks->current < 0) {
        ks->current = 0;
        g_object_set(ks->selector, "active-pad", input, nullptr);
    }
    g_mutex_unlock(&self->lock);
    // By now the first input is linked and active, and the lock is free: a pad-added handler that
    // reads cur-audio takes the same lock, which is not recursive.
    if (new_output) gst_element_add_pad(GST_ELEMENT(self), new_output);
}

// Outputs are added while the demuxer's own pad-added signal is being handled, so all of them
// exist when this signal is passed on.
void on_demuxer_no_more_pads(GstElement*, gpointer user_data) { gst_element_no_more_pads(GST_ELEMENT(user_data)); }

// Forgets the streams of the last container (the demuxer drops its pads on the way down).
void close_streams(GstQlxavdemux* self) {
    g_mutex_lock(&self->lock);
    for (KindStreams& ks : self->streams) {
        if (ks.output) gst_element_remove_pad(GST_ELEMENT(self), ks.output);
        if (ks.selector) {
            // Requested pads go back to the selector that made them, so this comes before the
            // selector is removed and before the array drops its references.
            for (guint i = 0; i < ks.inputs->len; i++)
                gst_element_release_request_pad(ks.selector, GST_PAD(g_ptr_array_index(ks.inputs, i)));
            // An element must be in NULL before its last reference goes, and the removal below
            // drops the bin's.
            gst_element_set_state(ks.selector, GST_STATE_NULL);
            gst_bin_remove(GST_BIN(self), ks.selector);
        }
        // Shrinking to 0 runs the array's free function on each pad; the array itself stays for
        // the next container.
        g_ptr_array_set_size(ks.inputs, 0);
        ks.selector = nullptr;
        ks.output = nullptr;
        // Makes the first stream of the next container the active one again.
        ks.current = -1;
    }
    g_mutex_unlock(&self->lock);
}

// Valid indexes run from 0 to the number of inputs minus 1: with two audio streams 0 and 1 work,
// while 2 is logged and the current stream plays on. Before any stream has appeared every index is
// refused, and the choice is not remembered for later.
void select_stream(GstQlxavdemux* self, StreamKind kind, gint index) {
    g_mutex_lock(&self->lock);
    KindStreams* ks = &self->streams[kind];
    if (index < 0 || (guint)index >= ks->inputs->len) {
        GST_WARNING_OBJECT(self, "no %s stream %d (have %u)", kKindName[kind], index, ks->inputs->len);
    } else if (index != ks->current) {
        ks->current = index;
        // The selector cannot be null here: an index passes the check only if the kind has an
        // input, and inputs are added only after the selector exists.
        g_object_set(ks->selector, "active-pad", g_ptr_array_index(ks->inputs, index), nullptr);
        GST_INFO_OBJECT(self, "%s stream %d selected", kKindName[kind], index);
    }
    g_mutex_unlock(&self->lock);
}

// Takes no lock itself because select_stream does, and the mutex must not be taken twice by one
// thread.
void gst_qlxavdemux_set_property(GObject* object, guint id, const GValue* value, GParamSpec* pspec) {
    GstQlxavdemux* self = GST_QLXAVDEMUX(object);
    switch (id) {
        case PROP_CUR_VIDEO: select_stream(self, KIND_VIDEO, g_value_get_int(value)); break;
        case PROP_CUR_AUDIO: select_stream(self, KIND_AUDIO, g_value_get_int(value)); break;
        case PROP_CUR_SUBTITLE: select_stream(self, KIND_SUBTITLE, g_value_get_int(value)); break;
        default: G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec); break;
    }
}

void gst_qlxavdemux_get_property(GObject* object, guint id, GValue* value, GParamSpec* pspec) {
    GstQlxavdemux* self = GST_QLXAVDEMUX(object);
    g_mutex_lock(&self->lock);
    switch (id) {
        case PROP_NO_VIDEO: g_value_set_int(value, self->streams[KIND_VIDEO].inputs->len); break;
        case PROP_NO_AUDIO: g_value_set_int(value, self->streams[KIND_AUDIO].inputs->len); break;
        case PROP_NO_SUBTITLE: g_value_set_int(value, self->streams[KIND_SUBTITLE].inputs->len); break;
        case PROP_CUR_VIDEO: g_value_set_int(value, self->streams[KIND_VIDEO].current); break;
        case PROP_CUR_AUDIO: g_value_set_int(value, self->streams[KIND_AUDIO].current); break;
        case PROP_CUR_SUBTITLE: g_value_set_int(value, self->streams[KIND_SUBTITLE].current); break;
        default: G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec); break;
    }
    g_mutex_unlock(&self->lock);
}

// The parent class goes first: on the way to READY it deactivates the pads and stops the
// streaming, so no new stream can appear while close_streams takes the selectors apart.
GstStateChangeReturn gst_qlxavdemux_change_state(GstElement* element, GstStateChange transition) {
    GstStateChangeReturn ret = GST_ELEMENT_CLASS(gst_qlxavdemux_parent_class)->change_state(element, transition);
    if (transition == GST_STATE_CHANGE_PAUSED_TO_READY) close_streams(GST_QLXAVDEMUX(element));
    return ret;
}

// Undoes what the instance init set up. Child elements are not touched here, since the bin owns
// them.
void gst_qlxavdemux_finalize(GObject* object) {
    GstQlxavdemux* self = GST_QLXAVDEMUX(object);
    for (KindStreams& ks : self->streams) g_ptr_array_unref(ks.inputs);
    g_mutex_clear(&self->lock);
    G_OBJECT_CLASS(gst_qlxavdemux_parent_class)->finalize(object);
}

GParamSpec* count_spec(const char* name, const char* blurb) {
    return g_param_spec_int(name, name, blurb, 0, G_MAXINT, 0, GParamFlags(G_PARAM_READABLE | G_PARAM_STATIC_STRINGS));
}

// The range starts at -1 so that "no stream" can be read back. Writing -1 therefore passes
// GObject's check, but select_stream refuses it. The strings are not copied, so callers must pass
// ones that live as long as the type, such as literals.
GParamSpec* current_spec(const char* name, const char* blurb) {
    return g_param_spec_int(name, name, blurb, -1, G_MAXINT, -1,
                            GParamFlags(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS | GST_PARAM_MUTABLE_PLAYING));
}

}  // namespace

static void gst_qlxavdemux_constructed(GObject* object);

// Subclasses inherit the handlers, properties and source template installed here; their own class
// init changes only the sink template and the metadata.
static void gst_qlxavdemux_class_init(GstQlxavdemuxClass* klass) {
    GObjectClass* gobject_class = G_OBJECT_CLASS(klass);
    GstElementClass* element_class = GST_ELEMENT_CLASS(klass);
    gobject_class->set_property = gst_qlxavdemux_set_property;
    gobject_class->get_property = gst_qlxavdemux_get_property;
    gobject_class->finalize = gst_qlxavdemux_finalize;
    element_class->change_state = gst_qlxavdemux_change_state;

    g_object_class_install_property(gobject_class, PROP_NO_VIDEO, count_spec("no-video", "Number of video streams"));
    g_object_class_install_property(gobject_class, PROP_NO_AUDIO, count_spec("no-audio", "Number of audio streams"));
    g_object_class_install_property(gobject_class, PROP_NO_SUBTITLE,
                                    count_spec("no-subtitle", "Number of subtitle streams"));
    g_object_class_install_property(gobject_class, PROP_CUR_VIDEO,
                                    current_spec("cur-video", "Index of the video stream played"));
    g_object_class_install_property(gobject_class, PROP_CUR_AUDIO,
                                    current_spec("cur-audio", "Index of the audio stream played"));
    g_object_class_install_property(gobject_class, PROP_CUR_SUBTITLE,
                                    current_spec("cur-subtitle", "Index of the subtitle stream played"));

    gobject_class->constructed = gst_qlxavdemux_constructed;
    set_container_class(element_class, &kContainers[0]);
    gst_element_class_add_static_pad_template(element_class, &src_template);
    GST_DEBUG_CATEGORY_INIT(qlxavdemux_debug, "qlxavdemux", 0, "platform demuxer");
}

static void gst_qlxavdemux_init(GstQlxavdemux* self) {
    g_mutex_init(&self->lock);
    const char* delay = g_getenv("KAVO_AVDEMUX_SEEK_DELAY_MS");
    // An unset variable, or text that does not start with a number, gives 0, which means no delay.
    self->seek_delay_ms = delay ? (guint)strtoul(delay, nullptr, 10) : 0;
    // GObject hands out zeroed memory without running C++ constructors, so the atomic is
    // constructed in place. No real event carries the invalid number, so the first seek is always
    // delayed.
    new (&self->last_seek) std::atomic<guint32>(GST_SEQNUM_INVALID);
    for (KindStreams& ks : self->streams) {
        ks.selector = nullptr;
        // The free function drops the reference to a pad whenever it leaves the array.
        ks.inputs = g_ptr_array_new_with_free_func(gst_object_unref);
        ks.output = nullptr;
        ks.current = -1;
    }
}

// The container is known from the final type only once every instance init has run.
static void gst_qlxavdemux_constructed(GObject* object) {
    G_OBJECT_CLASS(gst_qlxavdemux_parent_class)->constructed(object);
    GstQlxavdemux* self = GST_QLXAVDEMUX(object);
    const Container* container = container_of(G_OBJECT_TYPE(object));
    self->demuxer = gst_element_factory_make(container->inner, nullptr);
    // Looked up in the class of the final type, so a subclass gets its own caps. The class keeps
    // the template, so it is not released here.
    GstPadTemplate* templ = gst_element_class_get_pad_template(GST_ELEMENT_GET_CLASS(self), "sink");
    GstPad* sink;
    if (self->demuxer) {
        gst_bin_add(GST_BIN(self), self->demuxer);
        GstPad* target = gst_element_get_static_pad(self->demuxer, "sink");
        sink = gst_ghost_pad_new_from_template("sink", target, templ);
        gst_object_unref(target);
        g_signal_connect(self->demuxer, "pad-added", G_CALLBACK(on_demuxer_pad_added), self);
        g_signal_connect(self->demuxer, "no-more-pads", G_CALLBACK(on_demuxer_no_more_pads), self);
    } else {
        // Without the demuxer the element still exists, but fails to link and reports why.
        GST_ERROR_OBJECT(self, "%s is missing", container->inner);
        // The template promises a sink pad that is always present, so one is added even with
        // nothing behind it.
        sink = gst_ghost_pad_new_no_target_from_template("sink", templ);
    }
    gst_element_add_pad(GST_ELEMENT(self), sink);
}

static void container_class_init(gpointer klass, gpointer class_data) {
    set_container_class(GST_ELEMENT_CLASS(klass), static_cast<const Container*>(class_data));
}

// Registers the base type under the first factory name, then creates and registers one subclass
// for each other container. The result is TRUE only if every registration succeeded.
gboolean gst_qlxavdemux_register(GstPlugin* plugin, guint rank) {
    gboolean ok = gst_element_register(plugin, kContainers[0].factory, rank, GST_TYPE_QLXAVDEMUX);
    GTypeQuery base;
    // The subclasses add no fields of their own, so they reuse the class and instance sizes of the
    // base type.
    g_type_query(GST_TYPE_QLXAVDEMUX, &base);
    for (const Container& container : kContainers) {
        if (&container == &kContainers[0]) continue;
        GType type = g_type_from_name(container.type_name);
        // A type name can be registered only once per process, so a type that already exists is
        // reused.
        if (!type) {
            GTypeInfo info = {};
            info.class_size = base.class_size;
            info.class_init = container_class_init;
            // Kept as a pointer and read when the class is first used, which works because
            // kContainers is static.
            info.class_data = &container;
            info.instance_size = base.instance_size;
            type = g_type_register_static(GST_TYPE_QLXAVDEMUX, container.type_name, &info, GTypeFlags(0));
            // Must be in place before the first instance is made: container_of reads it while the
            // element is being constructed.
            g_type_set_qdata(type, container_quark(), const_cast<Container*>(&container));
        }
        // The call stands before "&& ok" so that it still runs after an earlier registration has
        // failed.
        ok = gst_element_register(plugin, container.factory, rank, type) && ok;
    }
    return ok;
}
