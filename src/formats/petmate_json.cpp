// The parse of a Petmate workspace: the library's tree builder gets every event but those
// inside a framebuf's rows, which go straight into flat cells.
#include <cstdio>

#include "formats/petmate.h"

using json = nlohmann::json;

namespace {

constexpr long long largest_code = 255;
constexpr long long largest_colour_byte = 255;

// Where the event stream is, outside the rows.
enum class place { other, root, framebufs, framebuf };

struct level {
    place kind;
    bool at_marked_key = false;  // root: the key was "framebufs"; framebuf: it was "framebuf"
    std::size_t elements = 0;    // framebufs: entries begun so far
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

    explicit workspace_parser(petmate_tree &tree) : tree_(tree), dom_(tree.rest, false) {}

    bool null() { return in_rows() ? cell_scalar("null") : (begin_value(), dom_.null()); }
    bool boolean(bool value)
    {
        return in_rows() ? cell_scalar(value ? "true" : "false")
                         : (begin_value(), dom_.boolean(value));
    }
    bool number_integer(number_integer_t value)
    {
        return in_rows() ? cell_number(value) : (begin_value(), dom_.number_integer(value));
    }
    bool number_unsigned(number_unsigned_t value)
    {
        if (!in_rows())
            return begin_value(), dom_.number_unsigned(value);
        if (value > static_cast<number_unsigned_t>(largest_colour_byte))
            return cell_scalar(std::to_string(value));
        return cell_number(static_cast<long long>(value));
    }
    bool number_float(number_float_t value, const string_t &text)
    {
        return in_rows() ? cell_scalar(text) : (begin_value(), dom_.number_float(value, text));
    }
    bool string(string_t &value)
    {
        return in_rows() ? cell_scalar(petmate_shown(value)) : (begin_value(), dom_.string(value));
    }
    bool binary(binary_t &value) { return in_rows() || dom_.binary(value); }

    bool start_object(std::size_t length)
    {
        if (in_rows())
            return cell_open(false);
        const place kind = levels_.empty() ? place::root
                           : levels_.back().kind == place::framebufs ? place::framebuf
                                                                    : place::other;
        begin_value();
        levels_.push_back({kind});
        return dom_.start_object(length);
    }
    bool key(string_t &name)
    {
        if (in_rows()) {
            if (cells_.back() == cell_place::cell)
                key_ = name == "code" ? cell_key::code
                       : name == "color" ? cell_key::colour
                                         : cell_key::other;
            return true;
        }
        level &here = levels_.back();
        here.at_marked_key = (here.kind == place::root && name == "framebufs") ||
                             (here.kind == place::framebuf && name == "framebuf");
        // A key given again replaces its value, as in the tree: rows read before go too.
        if (here.at_marked_key && here.kind == place::root)
            tree_.grids.clear();
        else if (here.at_marked_key)
            entry_grid() = petmate_grid{};
        return dom_.key(name);
    }
    bool end_object()
    {
        if (in_rows())
            return cell_close();
        levels_.pop_back();
        return dom_.end_object();
    }

    bool start_array(std::size_t length)
    {
        if (in_rows())
            return cell_open(true);
        if (!levels_.empty() && levels_.back().kind == place::framebuf &&
            levels_.back().at_marked_key) {
            start_rows();
            return true;
        }
        const place kind = !levels_.empty() && levels_.back().kind == place::root &&
                                   levels_.back().at_marked_key
                               ? place::framebufs
                               : place::other;
        begin_value();
        levels_.push_back({kind});
        return dom_.start_array(length);
    }
    bool end_array()
    {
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

    bool in_rows() const { return !cells_.empty(); }

    // A value starts outside the rows: count it if it is an entry of framebufs.
    void begin_value()
    {
        if (!levels_.empty() && levels_.back().kind == place::framebufs)
            levels_.back().elements++;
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
    void add_cell()
    {
        grid_->row_cells.back()++;
        grid_->codes.push_back(petmate_default_code);
        grid_->colours.push_back(petmate_default_colour);
    }

    // An entry that is no row (rows), or a cell that is no object (row).
    bool misplaced(const std::string &what)
    {
        if (cells_.back() == cell_place::rows) {
            grid_->row_cells.push_back(-1);
        } else if (cells_.back() == cell_place::row) {
            add_cell();
            note_fault(what + " is not a cell");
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
        } else if (here == cell_place::row && !list) {
            add_cell();
            key_ = cell_key::other;
            cells_.push_back(cell_place::cell);
        } else {
            (void)cell_scalar(list ? "[...]" : "{...}");
            cells_.push_back(cell_place::skipped);
        }
        return true;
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

bool parse_petmate(const std::string &text, petmate_tree &tree)
{
    workspace_parser parser(tree);
    return json::sax_parse(text, &parser);
}
