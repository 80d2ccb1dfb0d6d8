#include "Banner.h"

#include <wx/bitmap.h>
#include <wx/image.h>

#include "left_2x_png.h"
#include "left_png.h"

namespace
{

// The banner as drawn for 100 % and for 200 %. Only the drawing a window
// shows is decoded, so a desktop at 100 % never pays for the large one. At
// any other scale it is scaled from the nearest drawing, so that the window
// keeps its layout.
class BannerBundle : public wxBitmapBundleImpl
{
public:
    // Decodes the drawing for the given scale; false when it cannot be.
    bool Prepare(double scale) { return Drawn(Nearest(Size(0) * scale)).IsOk(); }

    wxSize GetDefaultSize() const override { return Size(0); }

    wxSize GetPreferredBitmapSizeAtScale(double scale) const override
    {
        return Size(0) * scale;
    }

    // Never an invalid bitmap, which the toolkit would assert on: one
    // drawing at least was decoded by Prepare.
    wxBitmap GetBitmap(const wxSize& size) override
    {
        const size_t nearest = Nearest(size);
        if ( size == Size(nearest) && Drawn(nearest).IsOk() )
            return Drawn(nearest);
        if ( !m_scaled.IsOk() || m_scaled.GetSize() != size )
        {
            const wxBitmap& from = Drawn(nearest).IsOk() ? Drawn(nearest)
                                                         : Drawn(1 - nearest);
            m_scaled = wxBitmap(from.ConvertToImage().Scale(
                size.x, size.y, wxIMAGE_QUALITY_HIGH));
            m_scaled.SetScaleFactor(double(size.y) / Size(0).y);
        }
        return m_scaled;
    }

private:
    static constexpr size_t Count = 2;

    static wxSize Size(size_t i) { return wxSize(240, 480) * int(i + 1); }
    static size_t Nearest(const wxSize& size) { return size.y > Size(0).y ? 1 : 0; }

    // A failed decoding is not tried again: the bytes stay the same.
    const wxBitmap& Drawn(size_t i)
    {
        if ( !m_tried[i] )
        {
            m_tried[i] = true;
            m_drawn[i] = i == 0 ? wxBITMAP_PNG_FROM_DATA(left)
                                : wxBITMAP_PNG_FROM_DATA(left_2x);
            // The toolkit draws a bitmap at its own scale factor, and one
            // that differs would be copied at every redraw.
            if ( m_drawn[i].IsOk() )
                m_drawn[i].SetScaleFactor(double(i + 1));
        }
        return m_drawn[i];
    }

    wxBitmap m_drawn[Count];
    bool m_tried[Count] = {};
    wxBitmap m_scaled;
};

} // anonymous namespace

wxBitmapBundle Banner(double scale)
{
    auto* banner = new BannerBundle;
    if ( !banner->Prepare(scale) )
    {
        banner->DecRef();
        return wxBitmapBundle();
    }
    return wxBitmapBundle::FromImpl(banner);
}
