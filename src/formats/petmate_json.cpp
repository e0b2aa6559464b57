// The parse of a Petmate workspace: the library's tree builder gets every event but those
// inside a framebuf's rows, which go straight into flat cells.
#include <cstdio>

#include "formats/petmate.h"

using json = nlohmann::json;

namespace {

constexpr long long largest_code = 255;
constexpr long long largest_colour_byte = 255;

// What the kept values cost in memory at most: a tree node, its slot in a list or the node of
// an object member (with its key), and the flat cells and rows with their vectors' spare room.
constexpr std::size_t value_cost = 104;
constexpr std::size_t member_cost = 96;
constexpr std::size_t cell_cost = 4;
constexpr std::size_t row_cost = 16;
constexpr std::size_t memory_allowance = std::size_t{4} << 20;

// Where the event stream is, outside the rows.
enum class place { other, root, framebufs, framebuf, fonts, font, font_data, bits };

// The keys whose values the reader looks at, by the object they stand in; the values of other
// keys there are skipped.
struct kept_keys {
    place in;
    std::vector<const char *> keys;
};

const kept_keys kept_keys_of[] = {
    {place::root, {"version", "framebufs", "screens", "customFonts"}},
    {place::framebuf, {"width", "height", "backgroundColor", "borderColor", "charset", "framebuf"}},
    {place::font, {"name", "font"}},
    {place::font_data, {"bits"}},
};

bool key_kept(place in, const std::string &name)
{
    for (const kept_keys &kept : kept_keys_of)
        if (kept.in == in) {
            for (const char *key : kept.keys)
                if (name == key)
                    return true;
            return false;
        }
    return true;
}

struct level {
    place kind;
    place entries = place::other;  // what the value after the latest key (or each entry) is
    std::size_t elements = 0;      // framebufs: entries begun so far
};

// Where it is inside the rows.
enum class cell_place { rows, row, cell, skipped };
enum class cell_key { other, code, colour };

class workspace_parser {
public:
    using number_integer_t = json::number_integer_t;
    using number_unsigned_t = json::number_unsigned_t;
    using number_float_t = json::number_float_t;
    using string_t = json::string_t;
    using binary_t = json::binary_t;

    workspace_parser(petmate_tree &tree, std::size_t text_bytes)
        : tree_(tree), dom_(tree.rest, false),
          budget_(petmate_memory_per_byte * text_bytes + memory_allowance)
    {
    }

    bool null()
    {
        return skipped(0) || bits_scalar() ||
               (in_rows() ? cell_scalar("null") : begin_value() && dom_.null());
    }
    bool boolean(bool value)
    {
        return skipped(0) || bits_scalar() ||
               (in_rows() ? cell_scalar(value ? "true" : "false")
                          : begin_value() && dom_.boolean(value));
    }
    bool number_integer(number_integer_t value)
    {
        if (skipped(0))
            return true;
        if (bits_ != nullptr)
            return bits_number(value >= 0 ? static_cast<unsigned long long>(value) : ~0ull);
        return in_rows() ? cell_number(value) : begin_value() && dom_.number_integer(value);
    }
    bool number_unsigned(number_unsigned_t value)
    {
        if (skipped(0))
            return true;
        if (bits_ != nullptr)
            return bits_number(value);
        if (!in_rows())
            return begin_value() && dom_.number_unsigned(value);
        if (value > static_cast<number_unsigned_t>(largest_colour_byte))
            return cell_scalar(std::to_string(value));
        return cell_number(static_cast<long long>(value));
    }
    bool number_float(number_float_t value, const string_t &text)
    {
        return skipped(0) || bits_scalar() ||
               (in_rows() ? cell_scalar(text) : begin_value() && dom_.number_float(value, text));
    }
    bool string(string_t &value)
    {
        return skipped(0) || bits_scalar() ||
               (in_rows() ? cell_scalar(petmate_shown(value)) : begin_value() && dom_.string(value));
    }
    bool binary(binary_t &value)
    {
        return skipped(0) || bits_scalar() || in_rows() || dom_.binary(value);
    }

    bool start_object(std::size_t length)
    {
        if (skipped(1) || bits_open())
            return true;
        if (in_rows())
            return cell_open(false);
        const place kind = levels_.empty() ? place::root : levels_.back().entries;
        if (!begin_value())
            return false;
        levels_.push_back({kind});
        return dom_.start_object(length);
    }
    bool key(string_t &name)
    {
        if (skip_depth_ > 0 || bits_ != nullptr)
            return true;
        if (in_rows()) {
            if (cells_.back() == cell_place::cell)
                key_ = name == "code" ? cell_key::code
                       : name == "color" ? cell_key::colour
                                         : cell_key::other;
            return true;
        }
        level &here = levels_.back();
        if (!key_kept(here.kind, name)) {
            skip_next_ = true;
            return true;
        }
        const bool framebufs = here.kind == place::root && name == "framebufs";
        const bool rows = here.kind == place::framebuf && name == "framebuf";
        const bool fonts = here.kind == place::root && name == "customFonts";
        here.entries = framebufs                                    ? place::framebufs
                       : rows                                       ? place::framebuf
                       : fonts                                      ? place::fonts
                       : here.kind == place::fonts                  ? place::font
                       : here.kind == place::font && name == "font" ? place::font_data
                       : here.kind == place::font_data              ? place::bits
                                                                    : place::other;
        // A key given again replaces its value, as in the tree: rows and bits read before go too.
        if (framebufs)
            tree_.grids.clear();
        else if (rows)
            entry_grid() = petmate_grid{};
        else if (fonts)
            tree_.fonts.clear();
        else if (here.kind == place::fonts)
            font_id_ = name;
        return spend(member_cost) && dom_.key(name);
    }
    bool end_object()
    {
        if (skipped(-1) || bits_close())
            return true;
        if (in_rows())
            return cell_close();
        levels_.pop_back();
        return dom_.end_object();
    }

    bool start_array(std::size_t length)
    {
        if (skipped(1) || bits_open())
            return true;
        if (in_rows())
            return cell_open(true);
        if (!levels_.empty() && levels_.back().kind == place::framebuf &&
            levels_.back().entries == place::framebuf) {
            start_rows();
            return true;
        }
        if (!levels_.empty() && levels_.back().entries == place::bits) {
            start_bits();
            return true;
        }
        const bool framebufs = !levels_.empty() && levels_.back().entries == place::framebufs;
        if (!begin_value())
            return false;
        if (framebufs)
            levels_.push_back({place::framebufs, place::framebuf});
        else
            levels_.push_back({place::other});
        return dom_.start_array(length);
    }
    bool end_array()
    {
        if (skipped(-1) || bits_close())
            return true;
        if (in_rows())
            return cell_close();
        levels_.pop_back();
        return dom_.end_array();
    }

    bool parse_error(std::size_t position, const std::string &, const nlohmann::detail::exception &)
    {
        tree_.error_at = position;
        return false;
    }

private:
    petmate_tree &tree_;
    nlohmann::detail::json_sax_dom_parser<json> dom_;  // the library's own tree builder
    std::vector<level> levels_;
    std::vector<cell_place> cells_;  // inside the rows of grid_ while not empty
    petmate_grid *grid_ = nullptr;
    cell_key key_ = cell_key::other;
    std::size_t spent_ = 0;   // memory the kept values may take, as value_cost and the rest count it
    std::size_t budget_;
    bool skip_next_ = false;  // the next value belongs to a key the reader does not look at
    int skip_depth_ = 0;      // lists and objects open inside the value being skipped
    std::string font_id_;     // the key of the custom font being read
    petmate_bits *bits_ = nullptr;  // inside the bits list of this font while not null
    int bits_depth_ = 0;      // lists and objects open inside an entry of that list

    // The list after a font's "bits" key, which replaces one read before for the same font.
    void start_bits()
    {
        for (petmate_bits &font : tree_.fonts)
            if (font.id == font_id_)
                bits_ = &font;
        if (bits_ == nullptr) {
            tree_.fonts.push_back({font_id_, {}, 0, false});
            bits_ = &tree_.fonts.back();
        }
        *bits_ = petmate_bits{font_id_, {}, 0, false};
        bits_depth_ = 0;
    }

    // An entry of the bits list that is a number: kept while it is a byte and there is room.
    bool bits_number(unsigned long long value)
    {
        if (bits_depth_ > 0)
            return true;
        bits_->count++;
        if (value > 255) {
            bits_->fault = true;
            return true;
        }
        if (bits_->bits.size() == petmate_font_bits)
            return true;
        bits_->bits.push_back(static_cast<unsigned char>(value));
        return spend(1);
    }

    // Any other entry of the bits list, or what lies inside one: true when it is one.
    bool bits_scalar()
    {
        if (bits_ == nullptr)
            return false;
        if (bits_depth_ == 0) {
            bits_->count++;
            bits_->fault = true;
        }
        return true;
    }
    bool bits_open()
    {
        if (!bits_scalar())
            return false;
        bits_depth_++;
        return true;
    }
    bool bits_close()
    {
        if (bits_ == nullptr)
            return false;
        if (bits_depth_ == 0)
            bits_ = nullptr;  // the end of the list itself
        else
            bits_depth_--;
        return true;
    }

    bool in_rows() const { return !cells_.empty(); }

    // True when the event belongs to a skipped value; `opens` is 1 for its start of a list or
    // object, -1 for an end, 0 for anything else.
    bool skipped(int opens)
    {
        if (skip_depth_ > 0) {
            skip_depth_ += opens;
            return true;
        }
        if (!skip_next_)
            return false;
        skip_next_ = false;
        skip_depth_ = opens > 0 ? 1 : 0;
        return true;
    }

    // False, which stops the parse, once the kept values would cost more than the text warrants.
    bool spend(std::size_t cost)
    {
        spent_ += cost;
        if (spent_ <= budget_)
            return true;
        tree_.too_many = true;
        return false;
    }

    // A value starts outside the rows: count it if it is an entry of framebufs.
    bool begin_value()
    {
        if (!levels_.empty() && levels_.back().kind == place::framebufs)
            levels_.back().elements++;
        return spend(value_cost);
    }

    // The cells of the framebufs entry being read.
    petmate_grid &entry_grid()
    {
        const std::size_t index = levels_[levels_.size() - 2].elements - 1;
        if (tree_.grids.size() <= index)
            tree_.grids.resize(index + 1);
        return tree_.grids[index];
    }

    // The list after a framebuf's "framebuf" key.
    void start_rows()
    {
        grid_ = &entry_grid();
        grid_->present = true;
        cells_.push_back(cell_place::rows);
    }

    void note_fault(const std::string &what)
    {
        if (!grid_->fault.empty())
            return;
        char text[128];
        std::snprintf(text, sizeof text, "row %zu column %lld: %s", grid_->row_cells.size() - 1,
                      grid_->row_cells.back() - 1, what.c_str());
        grid_->fault = text;
    }

    // A new cell of the current row, holding the defaults until its keys say otherwise.
    bool add_cell()
    {
        grid_->row_cells.back()++;
        grid_->codes.push_back(petmate_default_code);
        grid_->colours.push_back(petmate_default_colour);
        return spend(cell_cost);
    }

    // An entry that is no row (rows), or a cell that is no object (row).
    bool misplaced(const std::string &what)
    {
        if (cells_.back() == cell_place::rows) {
            grid_->row_cells.push_back(-1);
            return spend(row_cost);
        }
        if (cells_.back() == cell_place::row) {
            const bool kept = add_cell();
            note_fault(what + " is not a cell");
            return kept;
        }
        return true;
    }

    bool cell_scalar(const std::string &what)
    {
        if (cells_.back() == cell_place::cell && key_ != cell_key::other)
            note_fault((key_ == cell_key::code ? "code " : "color ") + what + " is not 0-255");
        return cells_.back() == cell_place::cell || cells_.back() == cell_place::skipped ||
               misplaced(what);
    }

    bool cell_number(long long value)
    {
        if (cells_.back() != cell_place::cell || key_ == cell_key::other)
            return cell_scalar(std::to_string(value));
        const long long largest = key_ == cell_key::code ? largest_code : largest_colour_byte;
        if (value < 0 || value > largest)
            return cell_scalar(std::to_string(value));
        (key_ == cell_key::code ? grid_->codes : grid_->colours).back() =
            static_cast<unsigned char>(value);
        return true;
    }

    bool cell_open(bool list)
    {
        const cell_place here = cells_.back();
        if (here == cell_place::rows && list) {
            grid_->row_cells.push_back(0);
            cells_.push_back(cell_place::row);
            return spend(row_cost);
        }
        if (here == cell_place::row && !list) {
            key_ = cell_key::other;
            cells_.push_back(cell_place::cell);
            return add_cell();
        }
        const bool kept = cell_scalar(list ? "[...]" : "{...}");
        cells_.push_back(cell_place::skipped);
        return kept;
    }

    bool cell_close()
    {
        cells_.pop_back();
        return true;
    }
};

}  // namespace

std::string petmate_shown(const json &value)
{
    constexpr std::size_t longest = 24;
    std::string text = value.dump(-1, ' ', false, json::error_handler_t::replace);
    if (text.size() > longest)
        text = text.substr(0, longest) + "...";
    return text;
}

bool parse_petmate(const unsigned char *text, std::size_t size, petmate_tree &tree)
{
    workspace_parser parser(tree, size);
    return json::sax_parse(text, text + size, &parser);
}
